// For a death test, whose child the test sees only through its standard
// error: the child's standard output is sent there and its standard error
// nowhere, so what the test reads is exactly what the run wrote on standard
// output.
#pragma once

namespace harness {

void ShowStandardOutputAlone();

}  // namespace harness
