// A stand-in for quillpick. FAKE_QUILLPICK chooses what get-selection does:
//   text, html, files, failure   print that answer and exit 0
//   big                          a 5 MB selection
//   hang                         never answer
//   answer-then-hang             print the answer, then never exit
//   garbage                      print a line that is not JSON
//   usage                        the usage error with exit status 1
//   crash                        log a line and die of SIGABRT
// check-accessibility answers granted true, request-accessibility granted false.
const mode = process.env['FAKE_QUILLPICK'] ?? 'text';
const command = process.argv[2];

function print(answer: object): void {
  // Slashes escaped, as the real program writes them.
  process.stdout.write(`${JSON.stringify(answer).replaceAll('/', '\\/')}\n`);
}

const hang = () => setInterval(() => {}, 1000);

if (command === 'check-accessibility' || command === 'request-accessibility') {
  print({ success: true, granted: command === 'check-accessibility' });
} else if (command !== 'get-selection' || mode === 'usage') {
  print({ success: false, error: 'Usage: quillpick <check-accessibility|request-accessibility|get-selection>' });
  process.exitCode = 1;
} else {
  switch (mode) {
    case 'text':
      print({ success: true, text: 'a/b é ✓', method: 'accessibility' });
      break;
    case 'html':
      print({ success: true, text: 'bold', method: 'cgevent', html: '<b>bold</b>' });
      break;
    case 'files':
      print({ success: true, method: 'cgevent', file_paths: ['/tmp/a b.txt', '/home/u/é'] });
      break;
    case 'failure':
      print({ success: false, error: 'No text selected or could not copy' });
      break;
    case 'big':
      print({ success: true, text: 'x'.repeat(5 * 1024 * 1024), method: 'cgevent' });
      break;
    case 'hang':
      hang();
      break;
    case 'answer-then-hang':
      print({ success: true, text: 'kept', method: 'cgevent' });
      hang();
      break;
    case 'garbage':
      process.stdout.write('oops\n');
      break;
    case 'crash':
      process.stderr.write('[quillpick] about to crash\n');
      process.kill(process.pid, 'SIGABRT');
      break;
  }
}
