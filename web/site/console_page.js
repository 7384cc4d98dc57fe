// The page of one program: its 80 × 25 terminal, the program built for
// WebAssembly running over it, its standard output apart from the screen,
// and its end with the exit code and a way to run it again.
'use strict';

(() => {
  // What the program's terminal seam reads besides a byte (its own values).
  const kNoByte = -1;
  const kInterrupted = -3;

  const program = document.body.dataset.program;
  const statusLine = document.getElementById('exit-status');
  const runAgain = document.getElementById('run-again');
  const standardOutput = document.getElementById('standard-output');

  // A PC text screen: 80 columns by 25 rows, no scrollback, nothing drawn
  // on its own (a line feed moves down only, as the program expects).
  const terminal = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    cursorBlink: true,
    fontFamily: 'monospace',
  });
  terminal.open(document.getElementById('terminal'));
  terminal.focus();

  // Compiled once; each run is a fresh instance, its variables zero.
  const compiledModule = compileModule(program + '.wasm');

  // A host that serves the wasm with another type still gets the module
  // compiled, from the bytes.
  async function compileModule(url) {
    try {
      return await WebAssembly.compileStreaming(fetch(url));
    } catch (streamingFailed) {
      const response = await fetch(url);
      return WebAssembly.compile(await response.arrayBuffer());
    }
  }

  // Ctrl+Break: Ctrl+Pause in a browser, which some systems report as the
  // Cancel key.
  function isBreak(event) {
    return event.key === 'Cancel' || (event.ctrlKey && (event.code === 'Pause' || event.key === 'Pause'));
  }

  // The keys typed and the screen of one run, as the program's terminal
  // seam sees them (console/platform/web_platform.cpp).
  class Run {
    constructor() {
      this.typeAhead = [];
      this.nextTyped = 0;
      this.breakPending = false;
      this.wakeReader = null;
      this.ended = false;
      this.firstWait = true;
      this.outputDecoder = new TextDecoder();
    }

    // Called by the page.
    type(bytes) {
      if (this.ended) return;
      for (const byte of bytes) this.typeAhead.push(byte);
      this.wake();
    }
    requestBreak() {
      if (this.ended) return;
      this.breakPending = true;
      this.wake();
    }
    wake() {
      if (this.wakeReader !== null) this.wakeReader();
    }

    // Called by the program.
    takeByte() {
      if (this.breakPending) {
        this.breakPending = false;
        return kInterrupted;
      }
      if (this.nextTyped === this.typeAhead.length) return kNoByte;
      const byte = this.typeAhead[this.nextTyped++];
      if (this.nextTyped === this.typeAhead.length) this.discardTypeAhead();
      return byte;
    }
    waitForByte(timeoutMs) {
      if (this.firstWait) {
        this.firstWait = false;
        whenShown(() => performance.mark('console-first-screen'));
      }
      return new Promise((resolve) => {
        const timer = timeoutMs >= 0 ? setTimeout(() => this.answer(resolve, kNoByte), timeoutMs) : null;
        this.wakeReader = () => {
          clearTimeout(timer);
          this.answer(resolve, this.takeByte());
        };
      });
    }
    answer(resolve, byte) {
      this.wakeReader = null;
      resolve(byte);
    }
    discardTypeAhead() {
      this.typeAhead = [];
      this.nextTyped = 0;
    }
    writeScreen(bytes) {
      terminal.write(bytes);
    }
    writeStandardOutput(bytes) {
      this.showStandardOutput(this.outputDecoder.decode(bytes, { stream: true }));
    }
    showStandardOutput(text) {
      standardOutput.textContent += text.replace(/\r\n/g, '\n');
    }
    columns() {
      return terminal.cols;
    }
    rows() {
      return terminal.rows;
    }
    end(code) {
      this.ended = true;
      whenShown(() => showEnd('exited with code ' + code));
    }

    // Called by the page, for a run that ended abnormally.
    stop(reason) {
      this.ended = true;
      whenShown(() => showEnd('stopped: ' + reason));
    }
  }

  // After the terminal has taken in everything written so far, and drawn it:
  // it parses what it is given later, in its own time.
  function whenShown(then) {
    terminal.write('', () => requestAnimationFrame(then));
  }

  function showEnd(text) {
    statusLine.textContent = text;
    runAgain.hidden = false;
  }

  // main's argv as a C program's start gives it: the program's name and the
  // null pointer, on the module's stack, above main's frames.
  function argumentVector(module) {
    const name = new TextEncoder().encode(program + '\0');
    const text = module.stackAlloc(name.length);
    module.HEAPU8.set(name, text);
    const vector = module.stackAlloc(8);
    module.HEAPU32.set([text, 0], vector >> 2);
    return vector;
  }

  // What a C++ exception reaches the page as: a number, where its object is.
  function reasonOf(thrown) {
    return typeof thrown === 'number' ? 'uncaught exception' : String(thrown);
  }

  // Runs main, waiting out its key waits, and ends the run the way the
  // program ended it when the layer has not (the layer's own ends come
  // through end): a return from main or an exit shows its code as a POSIX
  // shell sees it, an escaping exception or a trap stops the run. The
  // console is closed first, so the last statement's text is on the screen.
  async function runMain(module, thisRun) {
    let ending;
    try {
      const code = await module.ccall('main', 'number', ['number', 'number'], [1, argumentVector(module)], {
        async: true,
      });
      ending = () => thisRun.end(code & 0xff);
    } catch (thrown) {
      if (thisRun.ended) return;  // an abort, shown already
      if (thrown instanceof Object && thrown.name === 'ExitStatus') {
        ending = () => thisRun.end(thrown.status & 0xff);
      } else {
        ending = () => thisRun.stop(reasonOf(thrown));
      }
    }
    module._console_close_at_run_end();
    ending();
  }

  let run = null;

  terminal.onData((data) => run.type(new TextEncoder().encode(data)));
  terminal.onBinary((data) => run.type(Array.from(data, (c) => c.charCodeAt(0) & 0xff)));
  terminal.attachCustomKeyEventHandler((event) => {
    if (!isBreak(event)) return true;
    if (event.type === 'keydown') run.requestBreak();
    event.preventDefault();
    return false;
  });

  function start() {
    run = new Run();
    const thisRun = run;
    statusLine.textContent = 'running';
    runAgain.hidden = true;
    standardOutput.textContent = '';
    // The module once it is ready to run main.
    let started = null;
    createConsoleProgram({
      noInitialRun: true,
      consoleHost: thisRun,
      instantiateWasm(imports, receiveInstance) {
        compiledModule
          .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receiveInstance(instance, module)))
          .catch((error) => showEnd('could not start: ' + error.message));
        return {};
      },
      print: (line) => thisRun.showStandardOutput(line + '\n'),
      printErr: (line) => console.warn(line),
      onAbort: (what) => {
        if (started !== null) started._console_close_at_run_end();
        thisRun.stop(what || 'aborted');
      },
    }).then((module) => {
      started = module;
      return runMain(module, thisRun);
    });
  }

  runAgain.addEventListener('click', () => {
    terminal.reset();
    terminal.focus();
    start();
  });

  start();
})();
