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
  const endLine = document.getElementById('end');
  const loadingLine = document.getElementById('loading-line');

  // A file of the page that did not come, in words for the status line.
  class LoadFailure extends Error {}

  // Opened from a file, the page may not fetch its program: it says how to
  // serve it instead.
  if (location.protocol === 'file:') {
    showNotStarted(
      'This page runs its program only when it is served over http.',
      `In the project's folder run ./run web (or in this page's folder python3 -m http.server) ` +
        `and open http://127.0.0.1:8000/${program}.html`,
    );
    return;
  }
  // Without xterm.js there is no terminal; Run again loads the page anew.
  if (typeof Terminal === 'undefined') {
    showLoadFailure(new LoadFailure('xterm.js did not download'));
    runAgain.addEventListener('click', () => location.reload());
    return;
  }

  // A PC text screen: 80 columns by 25 rows, no scrollback, nothing drawn
  // on its own (a line feed moves down only, as the program expects).
  const terminal = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    cursorBlink: true,
    fontFamily: 'monospace',
    // The rows as text a screen reader can read, and its output spoken.
    screenReaderMode: true,
  });
  terminal.open(document.getElementById('terminal'));
  terminal.focus();

  // Compiled once it has downloaded whole; each run is a fresh instance, its
  // variables zero. A failed download is tried again by the next run.
  let compiledModule = null;
  function moduleToRun() {
    if (compiledModule === null) {
      compiledModule = compileModule(program + '.wasm').catch((error) => {
        compiledModule = null;
        throw error;
      });
    }
    return compiledModule;
  }

  // The response the page's head asked for, once; later runs ask anew.
  function moduleResponse(url) {
    const early = window.consoleModuleResponse;
    window.consoleModuleResponse = null;
    return early || fetch(url);
  }

  async function compileModule(url) {
    let response;
    try {
      response = await moduleResponse(url);
    } catch (error) {
      throw new LoadFailure(`${url} did not download: no answer from the server`);
    }
    if (!response.ok) {
      throw new LoadFailure(`${url} did not download: the server answered ${response.status} ${response.statusText}`.trim());
    }
    try {
      // A host that serves the wasm with another type still gets it compiled, from the bytes.
      if ((response.headers.get('Content-Type') || '').startsWith('application/wasm')) {
        return await WebAssembly.compileStreaming(response);
      }
      return await WebAssembly.compile(await response.arrayBuffer());
    } catch (error) {
      throw new LoadFailure(`${url} came damaged: ${error.message}`);
    }
  }

  // The program's loader (PROGRAM.js), which defines createConsoleProgram:
  // the one the page's head asked for, and after a failed download a new one
  // for the next run.
  let programLoader = null;
  function loaderToRun() {
    if (typeof createConsoleProgram === 'function') return Promise.resolve(createConsoleProgram);
    if (programLoader === null) {
      programLoader = new Promise((resolve, reject) => {
        const loaded = () => {
          if (typeof createConsoleProgram === 'function') resolve(createConsoleProgram);
          else reject(new LoadFailure(`${program}.js is no program's loader`));
        };
        const failed = () => reject(new LoadFailure(`${program}.js did not download`));
        const early = window.consoleLoaderScript;
        window.consoleLoaderScript = null;
        if (early) {
          if (early.outcome === 'load') loaded();
          else if (early.outcome === 'error') failed();
          else {
            early.addEventListener('load', loaded);
            early.addEventListener('error', failed);
          }
          return;
        }
        const script = document.createElement('script');
        script.src = program + '.js';
        script.onload = loaded;
        script.onerror = () => {
          script.remove();
          failed();
        };
        document.head.append(script);
      }).catch((error) => {
        programLoader = null;
        throw error;
      });
    }
    return programLoader;
  }

  // What the status line says while the program runs, by what the layer
  // says it waits for (the seam's values, console/platform/web_platform.cpp).
  const kWaitTexts = [
    'Running…',
    'Waiting for a number: type it, then press Enter.',
    'Waiting for a line: type it, then press Enter.',
    'Waiting for one key: press any key.',
  ];

  // The run-time errors of the layer, in words.
  const kRunTimeErrors = {
    106: 'the input is not a number',
    200: 'a division by zero',
    205: 'a number too large to store',
    207: 'an invalid floating-point operation',
  };

  // How a run ended, in words, and whether that was an error: any exit code
  // but 0 is one.
  function endingOf(code, breakTyped) {
    const exit = `(exit code ${code})`;
    if (code === 0) return { text: `Ended normally ${exit}.`, error: false };
    if (code === 255 && breakTyped) return { text: `Stopped by Ctrl+C ${exit}.`, error: true };
    const errorLine = /^Runtime error (\d+) at /m.exec(standardOutput.textContent);
    if (errorLine === null) return { text: `Ended with an error ${exit}.`, error: true };
    const number = Number(errorLine[1]);
    const words = number in kRunTimeErrors ? `: ${kRunTimeErrors[number]}` : '';
    return { text: `Ended with run-time error ${number}${words} ${exit}.`, error: true };
  }

  // The status line's text, changed only when it says something new (a
  // screen reader speaks each change).
  function showStatus(text) {
    if (statusLine.textContent !== text) statusLine.textContent = text;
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
      this.breakTyped = false;  // Ctrl+C or Ctrl+Break, for the end's words
      this.outputDecoder = new TextDecoder();
    }

    // Called by the page.
    type(bytes) {
      if (this.ended) return;
      for (const byte of bytes) {
        this.typeAhead.push(byte);
        if (byte === 3) this.breakTyped = true;
      }
      this.wake();
    }
    requestBreak() {
      if (this.ended) return;
      this.breakPending = true;
      this.breakTyped = true;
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
        // Woken with nothing to read, the wait goes on: no key was pressed.
        this.wakeReader = () => {
          const byte = this.takeByte();
          if (byte === kNoByte) return;
          clearTimeout(timer);
          this.answer(resolve, byte);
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
      if (!loadingLine.hidden) loadingLine.hidden = true;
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
    noteInputWait(wait) {
      if (!this.ended) showStatus(kWaitTexts[wait] || kWaitTexts[0]);
    }
    end(code) {
      this.ended = true;
      whenShown(() => showEnd(endingOf(code, this.breakTyped)));
    }

    // Called by the page, for a run that ended abnormally.
    stop(reason) {
      this.ended = true;
      whenShown(() => showEnd({ text: `Stopped: ${reason}.`, error: true }));
    }
  }

  // After the terminal has taken in everything written so far, and drawn it:
  // it parses what it is given later, in its own time.
  function whenShown(then) {
    terminal.write('', () => requestAnimationFrame(then));
  }

  // The end in words, an error set apart; the cursor stops blinking, as
  // nothing is read any more.
  function showEnd({ text, error }) {
    terminal.options.cursorBlink = false;
    showStatus(text);
    endLine.classList.toggle('error', error);
    endLine.classList.toggle('ended-normally', !error);
    runAgain.hidden = false;
  }

  // The page's program did not come: why, on the screen and in the status
  // line, and Run again to try once more.
  function showLoadFailure(failure) {
    const reason = failure instanceof LoadFailure ? failure.message : `${failure}`;
    showNotStarted(`Could not start: ${reason}.`, 'Run again tries once more.');
    runAgain.hidden = false;
  }

  function showNotStarted(reason, whatToDo) {
    statusLine.textContent = whatToDo ? `${reason} ${whatToDo}` : reason;
    endLine.classList.add('error');
    loadingLine.textContent = whatToDo ? `${reason}\n${whatToDo}` : reason;
    loadingLine.hidden = false;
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

  // While a run reads, keys are the program's; after its end, the browser's.
  function runIsReading() {
    return run !== null && !run.ended;
  }

  // Text reaches the program one way, whatever made it: a keyboard's
  // character, a phone's keyboard, an input method's commit, an emoji picker
  // or dictation all land in the terminal's hidden text field, and the page
  // hands over what the field gained, once. The terminal turns the other
  // keys (Enter, Backspace, Esc, the arrows, Ctrl with a letter) into the
  // bytes an xterm sends.
  const textEncoder = new TextEncoder();
  const keyboardField = terminal.textarea;
  keyboardField.setAttribute('aria-describedby', 'keys-hint');
  const compositionView = terminal.element.querySelector('.composition-view');
  // The field is emptied after each input; the terminal may leave its
  // selection there (for the middle button's paste), which no one typed.
  let typedFrom = 0;
  let composing = false;

  function typeText(text) {
    if (text.length === 0 || !runIsReading()) return;
    run.type(textEncoder.encode(text.replace(/\r?\n/g, '\r')));
  }

  // What the field gained; a composition's text only once committed.
  function deliverFieldText() {
    if (composing) return;
    typeText(keyboardField.value.slice(typedFrom));
    emptyField();
  }
  function emptyField() {
    keyboardField.value = '';
    typedFrom = 0;
  }

  // A key pressed while an input method composes commits what it shows;
  // the field keeps it, so that the method's own commit later adds nothing.
  function commitComposition() {
    composing = false;
    showComposition('');
    typeText(keyboardField.value.slice(typedFrom));
    typedFrom = keyboardField.value.length;
  }

  // The text being composed, over the cursor, as the terminal would show it.
  function showComposition(text) {
    compositionView.textContent = text;
    compositionView.classList.toggle('active', text.length > 0);
    if (text.length === 0) return;
    const screen = terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
    const cursor = terminal.buffer.active;
    compositionView.style.left = (cursor.cursorX * screen.width) / terminal.cols + 'px';
    compositionView.style.top = (cursor.cursorY * screen.height) / terminal.rows + 'px';
  }

  // The field's events are the page's alone: the terminal's own handling of
  // them loses or doubles characters, and drops them in screen-reader mode.
  function takeFieldEvent(type, handler) {
    document.getElementById('terminal').addEventListener(
      type,
      (event) => {
        if (event.target !== keyboardField) return;
        event.stopPropagation();
        handler(event);
      },
      true,
    );
  }
  // A composition takes the place of what is selected in the field.
  takeFieldEvent('compositionstart', () => {
    composing = true;
    typedFrom = keyboardField.selectionStart;
  });
  takeFieldEvent('compositionupdate', (event) => showComposition(event.data));
  takeFieldEvent('compositionend', () => {
    composing = false;
    showComposition('');
    deliverFieldText();
  });
  takeFieldEvent('input', (event) => {
    if (composing || event.isComposing) return;
    deliverFieldText();
  });
  // A phone's Backspace with nothing in the field.
  takeFieldEvent('beforeinput', (event) => {
    if (composing || event.isComposing || event.inputType !== 'deleteContentBackward') return;
    event.preventDefault();
    typeText('\x7f');
  });
  // A paste with no text (an empty clipboard, an image) is no key.
  takeFieldEvent('paste', (event) => {
    event.preventDefault();
    typeText(event.clipboardData.getData('text/plain'));
  });
  takeFieldEvent('copy', (event) => {
    event.preventDefault();
    event.clipboardData.setData('text/plain', terminal.getSelection());
  });

  // Ctrl+Break: Ctrl+Pause in a browser, which some systems report as the
  // Cancel key.
  function isBreak(event) {
    return event.key === 'Cancel' || (event.ctrlKey && (event.code === 'Pause' || event.key === 'Pause'));
  }

  // As in a desktop terminal: Ctrl+Shift+C, Ctrl+Insert, and Ctrl+C over a
  // selection copy; without a selection Ctrl+C is the program's break.
  function isCopy(event) {
    if (!event.ctrlKey || event.altKey || event.metaKey) return false;
    if (event.code === 'Insert' && !event.shiftKey) return true;
    if (event.code !== 'KeyC') return false;
    return event.shiftKey || terminal.hasSelection();
  }
  // Ctrl+V, Ctrl+Shift+V and Shift+Insert paste (the browser's own paste).
  function isPaste(event) {
    if (event.altKey || event.metaKey) return false;
    if (event.code === 'Insert') return event.shiftKey && !event.ctrlKey;
    return event.ctrlKey && event.code === 'KeyV';
  }
  // A key that types a character, which comes as the field's input.
  function typesCharacter(event) {
    if ([...event.key].length !== 1 || event.metaKey) return false;
    return !(event.ctrlKey || event.altKey) || event.getModifierState('AltGraph');
  }

  // Esc then Tab leaves the terminal while the program reads.
  let escapeWasLast = false;

  // Whether the terminal takes a keydown (true) or leaves it alone (false).
  function terminalTakesKeyDown(event) {
    if (event.keyCode === 229) return false;  // the input method's
    if (composing || event.isComposing) commitComposition();
    else emptyField();  // the key's character, if any, comes into it
    if (!runIsReading()) return false;
    const modifierOnly = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'].includes(event.key);
    const afterEscape = escapeWasLast;
    if (!modifierOnly) escapeWasLast = event.key === 'Escape' && !event.ctrlKey && !event.altKey;
    if (isBreak(event)) {
      run.requestBreak();
      event.preventDefault();
      return false;
    }
    if (isCopy(event)) {
      event.preventDefault();
      if (terminal.hasSelection()) document.execCommand('copy');
      return false;
    }
    if (isPaste(event) || typesCharacter(event)) return false;
    if (event.key === 'Tab' && afterEscape) return false;
    // A dead key's accent comes with the next key, as the field's input.
    if (['Dead', 'Process', 'Unidentified', 'Compose'].includes(event.key)) return false;
    // Keys of the terminal's own leave nothing in the field (in screen-reader
    // mode the terminal does not stop them itself).
    if (!modifierOnly && !event.ctrlKey && !event.altKey && !event.metaKey) event.preventDefault();
    return true;
  }

  terminal.onData((data) => {
    if (data.length > 0 && runIsReading()) run.type(textEncoder.encode(data));
  });
  terminal.onBinary((data) => {
    if (data.length > 0 && runIsReading()) run.type(Array.from(data, (c) => c.charCodeAt(0) & 0xff));
  });
  terminal.attachCustomKeyEventHandler((event) => {
    if (event.type === 'keydown') return terminalTakesKeyDown(event);
    if (event.type === 'keypress') return false;  // its text comes as input
    if (runIsReading() && isBreak(event)) event.preventDefault();
    return runIsReading();
  });

  // The keys a touch screen's keyboard lacks, as the terminal sends them;
  // a tap leaves the keyboard focus where it was.
  const screenKeys = { escape: '\x1b', backspace: '\x7f', enter: '\r', 'ctrl-c': '\x03', 'any-key': ' ' };
  for (const button of document.querySelectorAll('#screen-keys button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      if (composing) commitComposition();
      typeText(screenKeys[button.dataset.key]);
    });
  }

  // Keys pressed before the terminal was there (the page's head keeps
  // them), as the terminal sends them: characters, Enter, Backspace, Esc.
  function keysTypedBeforeTerminal() {
    const events = window.consoleKeysBeforeTerminal || [];
    window.consoleKeysBeforeTerminal = null;
    const named = { Enter: '\r', Backspace: '\x7f', Escape: '\x1b' };
    let typed = '';
    for (const event of events) {
      if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing) continue;
      if (event.key in named) typed += named[event.key];
      else if ([...event.key].length === 1) typed += event.key;
    }
    return new TextEncoder().encode(typed);
  }

  // A run of the program: its loader and its module fetched (or taken from
  // the run before), then main started with the terminal as its console.
  function start() {
    run = new Run();
    const thisRun = run;
    showStatus(`Loading ${program}…`);
    endLine.classList.remove('error', 'ended-normally');
    loadingLine.textContent = `Loading ${program}…`;
    loadingLine.hidden = false;
    runAgain.hidden = true;
    terminal.options.cursorBlink = true;
    standardOutput.textContent = '';
    Promise.all([loaderToRun(), moduleToRun()]).then(
      ([createProgram, compiled]) => startProgram(createProgram, compiled, thisRun),
      (failure) => {
        thisRun.ended = true;  // nothing reads: the keys are the browser's
        showLoadFailure(failure);
      },
    );
  }

  function startProgram(createProgram, compiled, thisRun) {
    // The module once it is ready to run main.
    let started = null;
    createProgram({
      noInitialRun: true,
      consoleHost: thisRun,
      instantiateWasm(imports, receiveInstance) {
        WebAssembly.instantiate(compiled, imports)
          .then((instance) => receiveInstance(instance, compiled))
          .catch((error) => showLoadFailure(error));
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
      showStatus(kWaitTexts[0]);
      return runMain(module, thisRun);
    });
  }

  runAgain.addEventListener('click', () => {
    terminal.reset();
    terminal.focus();
    start();
  });

  // A page shown again from the back/forward cache holds its run as it was
  // left, and takes the keyboard from no one (the link that left it had it);
  // a run still going gets it back, as on the first visit.
  window.addEventListener('pageshow', (event) => {
    if (!event.persisted) return;
    if (run !== null && !run.ended) terminal.focus();
    else if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  });

  start();
  run.type(keysTypedBeforeTerminal());
})();
