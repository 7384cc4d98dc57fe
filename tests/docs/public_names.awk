# Prints "KIND NAME HEADER" for every public name the headers given declare:
# KIND is function (free functions, and public members as Class::Name,
# operators and constructors included), type or constant. Both sides of an
# #if are read, as a back end's names are public too; namespaces named
# *_detail, anonymous namespaces and private members are left out.
# Fields are separated by tabs, as an operator's name may hold a blank.
# POSIX awk (mawk): no gawk extensions.

BEGIN {
  OFS = "\t"
}

function push(kind, name, hidden, access) {
  ++depth
  scopeKind[depth] = kind
  scopeName[depth] = name
  scopeHidden[depth] = hidden
  scopeAccess[depth] = access
}

function resetStatement() {
  count = 0
}

function isIdentifier(t) {
  return t ~ /^[A-Za-z_][A-Za-z0-9_]*$/
}

# The classes around the current scope, as "Outer::Inner", or "".
function classPath(    d, path) {
  path = ""
  for (d = 1; d <= depth; ++d) {
    if (scopeKind[d] == "class") path = path == "" ? scopeName[d] : path "::" scopeName[d]
  }
  return path
}

function visible() {
  return !scopeHidden[depth] && scopeAccess[depth] != "private"
}

function emit(kind, name,    path) {
  if (name == "" || !visible()) return
  # A member defined outside its class was declared, and judged, inside it.
  if (index(name, "::") > 0) return
  path = classPath()
  if (path != "") name = path "::" name
  print kind, name, header
}

# The statement's tokens without template heads, attributes and the
# keywords that say nothing of its kind, into s[1..n]; returns n.
function strip(    i, n, angle, square) {
  n = 0
  i = 1
  while (i <= count) {
    if (tokens[i] == "template" && tokens[i + 1] == "<") {
      angle = 0
      for (++i; i <= count; ++i) {
        if (tokens[i] == "<") ++angle
        else if (tokens[i] == ">" && --angle == 0) break
      }
      ++i
      continue
    }
    if (tokens[i] == "[" && tokens[i + 1] == "[") {
      square = 0
      for (; i <= count; ++i) {
        if (tokens[i] == "[") ++square
        else if (tokens[i] == "]" && --square == 0) break
      }
      ++i
      continue
    }
    s[++n] = tokens[i]
    ++i
  }
  return n
}

# Where the parameter list opens in s[1..n], and where the first "=" is,
# into open and assign (0 when there is none); an operator's own symbol,
# "=" or "()" as it may be, is passed over.
function findParts(n,    i) {
  open = 0
  assign = 0
  operatorAt = 0
  for (i = 1; i <= n; ++i) {
    if (s[i] == "operator" && operatorAt == 0 && open == 0) {
      operatorAt = i
      if (s[i + 1] == "(" && s[i + 2] == ")") i += 2
      else while (i < n && s[i + 1] != "(") ++i
      continue
    }
    if (s[i] == "(" && open == 0) open = i
    if (s[i] == "=" && assign == 0) assign = i
  }
}

# The name of the function whose parameter list opens at s[open].
function functionName(    i, name) {
  if (operatorAt > 0) {
    name = "operator"
    for (i = operatorAt + 1; i < open; ++i) name = (isIdentifier(s[i]) ? name " " : name) s[i]
    return qualifierBefore(operatorAt) name
  }
  if (open < 2) return ""
  name = s[open - 1]
  if (!isIdentifier(name)) return ""
  if (open > 2 && s[open - 2] == "~") return qualifierBefore(open - 2) "~" name
  return qualifierBefore(open - 1) name
}

# "A::B::" written just before s[i], or "".
function qualifierBefore(i,    q) {
  q = ""
  while (i > 2 && s[i - 1] == "::" && isIdentifier(s[i - 2])) {
    q = s[i - 2] "::" q
    i -= 2
  }
  return q
}

# What a statement at namespace or class scope declares, when it ends with
# ";" or opens a function's body.
function declaration(    n, i, first, name) {
  n = strip()
  if (n == 0) return
  first = s[1]
  if (first == "static_assert" || first == "friend" && (s[2] == "class" || s[2] == "struct")) return
  if (first == "using") {
    if (s[2] != "namespace" && s[3] == "=") emit("type", s[2])
    return
  }
  if (first == "typedef") {
    emit("type", s[n])
    return
  }
  for (i = 1; i <= n; ++i) {
    if (s[i] == "concept") {
      emit("type", s[i + 1])
      return
    }
  }
  if (first == "class" || first == "struct" || first == "union" || first == "enum") {
    emit("type", s[n])
    return
  }
  findParts(n)
  if (open > 0 && (assign == 0 || open < assign)) {
    emit("function", functionName())
    return
  }
  # A variable: a constant at namespace scope, or a public static member.
  name = ""
  for (i = 1; i <= n && s[i] != "=" && s[i] != "{" && s[i] != "["; ++i) {
    if (isIdentifier(s[i])) name = s[i]
  }
  if (scopeKind[depth] == "namespace") {
    emit("constant", name)
    return
  }
  for (i = 1; i <= n; ++i) {
    if (s[i] == "static") {
      emit("constant", name)
      return
    }
  }
}

# A "{" at namespace or class scope: what it opens.
function openBrace(    n, i, name, hidden) {
  n = strip()
  for (i = 1; i <= n; ++i) {
    if (s[i] == "namespace") {
      name = i < n ? s[n] : ""
      hidden = scopeHidden[depth] || name == "" || name ~ /_detail$/
      push("namespace", name, hidden, "public")
      resetStatement()
      return
    }
  }
  if (n >= 2 && s[1] == "extern" && s[2] ~ /^"/) {  # extern "C" { ... }
    push("namespace", "", scopeHidden[depth], "public")
    resetStatement()
    return
  }
  if (s[1] == "enum") {
    name = s[n]
    emit("type", name)
    push("enum", name, scopeHidden[depth] || !visible(), "public")
    enumExpectName = 1
    resetStatement()
    return
  }
  if (s[1] == "class" || s[1] == "struct" || s[1] == "union") {
    name = ""
    for (i = 2; i <= n && s[i] != ":"; ++i) {
      if (s[i] == "(") {  # alignas(...)
        while (i <= n && s[i] != ")") ++i
        continue
      }
      if (isIdentifier(s[i]) && s[i] != "final") name = s[i]
    }
    emit("type", name)
    push("class", name, scopeHidden[depth] || !visible(), s[1] == "class" ? "private" : "public")
    resetStatement()
    return
  }
  findParts(n)
  if (open > 0 && (assign == 0 || open < assign)) {
    declaration()
    push("body", "", 1, "public")
    return
  }
  # A brace initializer: the statement goes on after it.
  push("initializer", "", 1, "public")
}

function closeBrace(    kind) {
  kind = scopeKind[depth]
  --depth
  if (kind == "initializer") return  # the statement goes on to its ";"
  resetStatement()
}

function token(t) {
  kind = scopeKind[depth]
  if (kind == "body" || kind == "initializer") {
    if (t == "{") push("body", "", 1, "public")
    else if (t == "}") closeBrace()
    return
  }
  if (kind == "enum") {
    if (t == "{") push("body", "", 1, "public")
    else if (t == "}") closeBrace()
    else if (t == ",") enumExpectName = 1
    else if (enumExpectName && isIdentifier(t)) {
      if (!scopeHidden[depth]) print "constant", scopeName[depth] "::" t, header
      enumExpectName = 0
    }
    return
  }
  if (t == ";") {
    declaration()
    resetStatement()
  } else if (t == "{") {
    openBrace()
  } else if (t == "}") {
    closeBrace()
  } else if (t == ":" && count == 1 && tokens[1] ~ /^(public|private|protected)$/) {
    scopeAccess[depth] = tokens[1] == "public" ? "public" : "private"
    resetStatement()
  } else {
    tokens[++count] = t
  }
}

FNR == 1 {
  # As it is included: <console/NAME.h>, wherever the folder lies.
  header = FILENAME
  sub(/^.*\//, "", header)
  header = "console/" header
  depth = 0
  push("namespace", "", 0, "public")
  resetStatement()
  inComment = 0
  continued = 0
}

{
  line = $0
  if (continued || !inComment && line ~ /^[ \t]*#/) {
    continued = line ~ /\\$/
    next
  }
  while (line != "") {
    if (inComment) {
      end = index(line, "*/")
      if (end == 0) break
      line = substr(line, end + 2)
      inComment = 0
      continue
    }
    if (match(line, /^[ \t]+/)) {
      line = substr(line, RLENGTH + 1)
      continue
    }
    if (substr(line, 1, 2) == "//") break
    if (substr(line, 1, 2) == "/*") {
      inComment = 1
      line = substr(line, 3)
      continue
    }
    if (match(line, /^"([^"\\]|\\.)*"/) || match(line, /^'([^'\\]|\\.)*'/)) {
      token("\"\"")
      line = substr(line, RLENGTH + 1)
      continue
    }
    if (match(line, /^[A-Za-z_][A-Za-z0-9_]*/) || match(line, /^[0-9][A-Za-z0-9_.']*/) ||
        match(line, /^::/)) {
      token(substr(line, 1, RLENGTH))
      line = substr(line, RLENGTH + 1)
      continue
    }
    token(substr(line, 1, 1))
    line = substr(line, 2)
  }
}
