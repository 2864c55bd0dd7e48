// Compiled (not run) against the packed package: its declarations must type a host's use.
import { Inkpress, quillpick, RequestFailedError, type Action, type SelectionResult } from 'inkpress-quillpick';

const actions: Action[] = [
  { type: 'paste_text', text: 'hello', html: '<b>hello</b>' },
  { type: 'key_press', key: 'Enter', modifiers: ['ctrl', 'shift'] },
  { type: 'wait', ms: 100 },
];

export async function run(): Promise<string | undefined> {
  const inkpress = await Inkpress.start({ binary: '/usr/bin/inkpress' });
  inkpress.on('errorReport', (report) => console.error(report.type, report.message.length));
  try {
    await inkpress.execute(actions, { onProgress: ({ completed, total }) => console.log(completed, total) });
  } catch (error) {
    if (error instanceof RequestFailedError) console.error(error.validation?.field);
  }
  await inkpress.close();
  const selection: SelectionResult = await quillpick.getSelection({ timeoutMs: 5000 });
  return selection.success ? selection.text : selection.error;
}
