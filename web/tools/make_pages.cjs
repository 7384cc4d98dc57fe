// Writes the site's pages: each program's page with its --help text as the
// description, got from the program itself (run here under node), and the
// index of the three.
// Usage: node --no-experimental-fetch make_pages.cjs SITE_DIR TEMPLATE_DIR PROGRAM...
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

async function main() {
  const [site, templates, ...programs] = process.argv.slice(2);
  const pageTemplate = fs.readFileSync(path.join(templates, 'program.html.in'), 'utf8');
  const indexTemplate = fs.readFileSync(path.join(templates, 'index.html.in'), 'utf8');
  const entries = [];
  for (const program of programs) {
    const help = await helpText(site, program);
    const summary = summaryOf(help);
    const page = fill(pageTemplate, { PROGRAM: program, SUMMARY: escapeHtml(summary), HELP: escapeHtml(help) });
    fs.writeFileSync(path.join(site, program + '.html'), page);
    entries.push(`<li><a href="${program}.html">${program}</a>: ${escapeHtml(summary)}</li>`);
  }
  fs.writeFileSync(path.join(site, 'index.html'), fill(indexTemplate, { PROGRAMS: entries.join('\n') }));
}

main().catch((error) => {
  process.stderr.write(`make_pages: ${error.message}\n`);
  process.exit(1);
});
