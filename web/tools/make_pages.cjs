// Writes an exercise's page, or a site's index of its exercises. A page's
// text about its program is the HTML of TEXT_FILE, written for one who meets
// the program on the web; without one, it is made from the program's --help
// (run here under node): what it does, and how a page's run is used.
// Usage: node make_pages.cjs page SITE_DIR TEMPLATE_DIR PROGRAM [--index-link TEXT] [--text TEXT_FILE]
//        node make_pages.cjs index SITE_DIR TEMPLATE_DIR [--texts DIR] PROGRAM...
'use strict';

const fs = require('fs');
const path = require('path');

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// The program's answer to --help, line by line as it writes it.
async function helpText(site, program) {
  const createProgram = require(path.resolve(site, program + '.js'));
  const lines = [];
  let exitCode = null;
  await new Promise((resolve) => {
    createProgram({
      arguments: ['--help'],
      // Handed over, so that no node's fetch takes the file's name for an address.
      wasmBinary: fs.readFileSync(path.resolve(site, program + '.wasm')),
      print: (line) => lines.push(line),
      printErr: (line) => process.stderr.write(line + '\n'),
      // Unwinds the program, as the default would but without ending node.
      quit: (code, unwind) => {
        exitCode = code;
        resolve();
        throw unwind;
      },
      onExit: (code) => {
        exitCode = code;
        resolve();
      },
    });
  });
  if (exitCode !== 0) throw new Error(`${program} --help exited with code ${exitCode}`);
  return lines.join('\n') + '\n';
}

// The lines between the usage line and the first blank one, as one sentence.
function summaryOf(help) {
  const lines = help.split('\n').slice(1);
  const end = lines.indexOf('');
  return lines.slice(0, end < 0 ? lines.length : end).join(' ');
}

// The help's paragraphs that say what the program does, without the usage
// line, the options and the pointer to a manual page: a page has none of them.
function aboutOfHelp(help) {
  const lines = help.split('\n').slice(1);
  const options = lines.findIndex((line) => /^\s+-/.test(line));
  const paragraphs = lines
    .slice(0, options < 0 ? lines.length : options)
    .join('\n')
    .split(/\n\s*\n/)
    .map((paragraph) => paragraph.trim().replace(/\s+/g, ' '))
    .filter((paragraph) => paragraph.length > 0);
  const howToUse =
    'Type into the screen as into a terminal window; the line under it says what the program waits for, ' +
    'and at the end how the run ended. Ctrl+C stops the program at once. Run again starts it anew.';
  return [...paragraphs, howToUse].map((paragraph) => `<p>${escapeHtml(paragraph)}</p>`).join('\n');
}

// A page text's first sentence, as plain text: the page's summary.
function summaryOfText(html) {
  const paragraph = /<p>([\s\S]*?)<\/p>/.exec(html);
  if (paragraph === null) throw new Error('a page text begins with no paragraph');
  const text = paragraph[1]
    .replace(/<[^>]*>/g, '')
    .replace(/&amp;/g, '&')
    .replace(/\s+/g, ' ')
    .trim();
  const sentence = /^.*?[.!?](?=\s|$)/.exec(text);
  return sentence === null ? text : sentence[0];
}

function fill(template, values) {
  return template.replace(/@([A-Z]+)@/g, (whole, name) => {
    if (!(name in values)) throw new Error(`no value for ${whole}`);
    return values[name];
  });
}

// The program's text about itself for its page (HTML) and the summary of it.
async function aboutProgram(site, program, textFile) {
  if (textFile) {
    const html = fs.readFileSync(textFile, 'utf8').trim();
    return { html, summary: summaryOfText(html) };
  }
  const help = await helpText(site, program);
  return { html: aboutOfHelp(help), summary: summaryOf(help) };
}

// The page of one exercise; with a link text, it links to the site's index.
async function writePage(site, templates, program, { indexLink, textFile }) {
  const template = fs.readFileSync(path.join(templates, 'program.html.in'), 'utf8');
  const about = await aboutProgram(site, program, textFile);
  const navigation = indexLink ? `<nav><a href="index.html">${escapeHtml(indexLink)}</a></nav>` : '';
  const page = fill(template, {
    PROGRAM: program,
    SUMMARY: escapeHtml(about.summary),
    ABOUT: about.html,
    NAVIGATION: navigation,
  });
  fs.writeFileSync(path.join(site, program + '.html'), page);
}

// The index of the site's exercises, each with its summary; a program's
// page text is TEXTS/PROGRAM.html when there is one.
async function writeIndex(site, templates, programs, texts) {
  const template = fs.readFileSync(path.join(templates, 'index.html.in'), 'utf8');
  const entries = [];
  for (const program of programs) {
    const textFile = texts ? path.join(texts, program + '.html') : null;
    const { summary } = await aboutProgram(site, program, textFile && fs.existsSync(textFile) ? textFile : null);
    entries.push(`<li><a href="${program}.html">${program}</a>: ${escapeHtml(summary)}</li>`);
  }
  fs.writeFileSync(path.join(site, 'index.html'), fill(template, { PROGRAMS: entries.join('\n') }));
}

// The options among the arguments, each with its value, and the rest.
function optionsOf(args, known) {
  const options = {};
  const rest = [];
  for (let i = 0; i < args.length; ++i) {
    if (args[i] in known && i + 1 < args.length) options[known[args[i]]] = args[++i];
    else if (args[i].startsWith('--')) throw new Error(`unknown option ${args[i]}`);
    else rest.push(args[i]);
  }
  return { options, rest };
}

async function main() {
  const [mode, site, templates, ...args] = process.argv.slice(2);
  if (mode === 'page') {
    const { options, rest } = optionsOf(args, { '--index-link': 'indexLink', '--text': 'textFile' });
    if (rest.length === 1) return writePage(site, templates, rest[0], options);
  } else if (mode === 'index') {
    const { options, rest } = optionsOf(args, { '--texts': 'texts' });
    if (rest.length > 0) return writeIndex(site, templates, rest, options.texts);
  }
  throw new Error(
    'usage: make_pages.cjs page SITE TEMPLATES PROGRAM [--index-link TEXT] [--text FILE] | ' +
      'index SITE TEMPLATES [--texts DIR] PROGRAM...',
  );
}

main().catch((error) => {
  process.stderr.write(`make_pages: ${error.message}\n`);
  process.exit(1);
});
