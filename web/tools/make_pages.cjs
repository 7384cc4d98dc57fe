// Writes an exercise's page, with its --help text as the description, got
// from the program itself (run here under node), or a site's index of its
// exercises.
// Usage: node make_pages.cjs page SITE_DIR TEMPLATE_DIR PROGRAM [--index-link TEXT]
//        node make_pages.cjs index SITE_DIR TEMPLATE_DIR PROGRAM...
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

function fill(template, values) {
  return template.replace(/@([A-Z]+)@/g, (whole, name) => {
    if (!(name in values)) throw new Error(`no value for ${whole}`);
    return values[name];
  });
}

// The page of one exercise; with a link text, it links to the site's index.
async function writePage(site, templates, program, indexLink) {
  const template = fs.readFileSync(path.join(templates, 'program.html.in'), 'utf8');
  const help = await helpText(site, program);
  const navigation = indexLink ? `<nav><a href="index.html">${escapeHtml(indexLink)}</a></nav>` : '';
  const page = fill(template, {
    PROGRAM: program,
    SUMMARY: escapeHtml(summaryOf(help)),
    HELP: escapeHtml(help),
    NAVIGATION: navigation,
  });
  fs.writeFileSync(path.join(site, program + '.html'), page);
}

// The index of the site's exercises, each with its summary.
async function writeIndex(site, templates, programs) {
  const template = fs.readFileSync(path.join(templates, 'index.html.in'), 'utf8');
  const entries = [];
  for (const program of programs) {
    const summary = summaryOf(await helpText(site, program));
    entries.push(`<li><a href="${program}.html">${program}</a>: ${escapeHtml(summary)}</li>`);
  }
  fs.writeFileSync(path.join(site, 'index.html'), fill(template, { PROGRAMS: entries.join('\n') }));
}

async function main() {
  const [mode, site, templates, ...rest] = process.argv.slice(2);
  if (mode === 'page' && (rest.length === 1 || (rest.length === 3 && rest[1] === '--index-link'))) {
    await writePage(site, templates, rest[0], rest[2]);
  } else if (mode === 'index' && rest.length > 0) {
    await writeIndex(site, templates, rest);
  } else {
    throw new Error('usage: make_pages.cjs page SITE TEMPLATES PROGRAM [--index-link TEXT] | index SITE TEMPLATES PROGRAM...');
  }
}

main().catch((error) => {
  process.stderr.write(`make_pages: ${error.message}\n`);
  process.exit(1);
});
