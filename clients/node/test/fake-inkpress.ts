// A stand-in for inkpress that speaks its protocol and misbehaves on request. A paste_text
// action whose text starts with "!" is a command to the fake:
//   !hang            never answer this request
//   !exit N          write two log lines and exit with status N
//   !signal NAME     kill itself with signal NAME
//   !chunked         write the rest of this request's answers a few bytes at a time, with
//                    log lines on standard error in between
//   !fail            write an error report, then answer with a failure
//   !invalid         answer with a validation error
//   !garbage         write a line that is not an answer
// A wait action really waits. Environment: FAKE_ACCESSIBILITY=denied fails test_accessibility;
// FAKE_IGNORE_EOF=1 keeps running after the input ends; FAKE_LOG=FILE appends every request
// line received there. A line arriving while a request is still being answered ends the fake
// with status 99: the client must have only one request in flight.
import { appendFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

interface Action {
  type: string;
  text?: string;
  ms?: number;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function timestamp(): string {
  return new Date().toISOString().slice(11, 23);
}

function log(message: string): void {
  process.stderr.write(`[${timestamp()}] [inkpress] ${message}\n`);
}

let chunked = false;

async function answer(message: object): Promise<void> {
  const line = `${JSON.stringify(message)}\n`;
  if (!chunked) {
    process.stdout.write(line);
    return;
  }
  for (let i = 0; i < line.length; i += 3) {
    process.stdout.write(line.slice(i, i + 3));
    if (i % 9 === 0) log(`chunk at ${i}`);
    await sleep(2);
  }
}

async function execute(actions: Action[]): Promise<boolean> {
  log(`Validating ${actions.length} action(s)`);
  for (const [index, action] of actions.entries()) {
    const command = action.type === 'paste_text' ? (action.text ?? '') : '';
    if (command === '!hang') return false;
    if (command.startsWith('!exit ')) {
      log('about to exit');
      log('the last words');
      process.exit(Number(command.slice(6)));
    }
    if (command.startsWith('!signal ')) process.kill(process.pid, command.slice(8) as NodeJS.Signals);
    if (command === '!chunked') chunked = true;
    if (command === '!garbage') process.stdout.write('this is not JSON\n');
    if (command === '!fail') {
      log('ERROR [ClipboardError]: Clipboard: the clipboard is gone');
      process.stderr.write(
        '{"__kb_error__":true,"error_type":"ClipboardError","message":"Clipboard: the clipboard is gone"}\n',
      );
      await answer({ type: 'done', success: false, error: 'Clipboard: the clipboard is gone' });
      return true;
    }
    if (command === '!invalid') {
      const error =
        'VALIDATION_ERROR: {"action_index":0,"action_type":"key_press","field":"key","reason":"Unknown key","value":"é"}';
      await answer({ type: 'done', success: false, error });
      return true;
    }
    if (action.type === 'wait') await sleep(action.ms ?? 0);
    await answer({ type: 'progress', completed: index, total: actions.length });
  }
  await answer({ type: 'done', success: true, error: null });
  return true;
}

async function handle(line: string): Promise<boolean> {
  const request = JSON.parse(line) as { type: string; actions?: Action[] };
  switch (request.type) {
    case 'ping':
      await answer({ type: 'pong' });
      return true;
    case 'test_accessibility':
      log('Testing accessibility permission...');
      if (process.env['FAKE_ACCESSIBILITY'] === 'denied') {
        await answer({ type: 'done', success: false, error: 'Accessibility not granted: no display' });
      } else {
        await answer({ type: 'done', success: true, error: null });
      }
      return true;
    default:
      return execute(request.actions ?? []);
  }
}

let busy = false;
const input = createInterface({ input: process.stdin });
input.on('line', (line) => {
  if (process.env['FAKE_LOG']) appendFileSync(process.env['FAKE_LOG'], `${line}\n`);
  if (line.length === 0) return;
  if (busy) {
    log('a request arrived before the previous one was answered');
    process.exit(99);
  }
  busy = true;
  void handle(line).then((answered) => {
    chunked = false;
    busy = !answered;
  });
});
input.on('close', () => {
  if (process.env['FAKE_IGNORE_EOF'] === '1') setInterval(() => {}, 1000);
});
