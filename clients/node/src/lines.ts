// Splitting a child's output into lines.

/**
 * Turns chunks of a UTF-8 byte stream into lines. A line ends at a line feed; a carriage return
 * before it is dropped. Characters split across chunks are decoded whole, and each chunk is
 * scanned once, so a long line arriving in many chunks costs linear time.
 */
export class LineSplitter {
  readonly #decoder = new TextDecoder('utf-8');
  #partial = '';

  constructor(private readonly onLine: (line: string) => void) {}

  push(chunk: Uint8Array): void {
    const scanFrom = this.#partial.length;
    this.#partial += this.#decoder.decode(chunk, { stream: true });
    let start = 0;
    let end = this.#partial.indexOf('\n', scanFrom);
    while (end !== -1) {
      this.#emit(this.#partial.slice(start, end));
      start = end + 1;
      end = this.#partial.indexOf('\n', start);
    }
    if (start > 0) this.#partial = this.#partial.slice(start);
  }

  /** The stream ended: a last line without a line feed still counts. */
  end(): void {
    this.#partial += this.#decoder.decode();
    if (this.#partial.length > 0) this.#emit(this.#partial);
    this.#partial = '';
  }

  #emit(line: string): void {
    this.onLine(line.endsWith('\r') ? line.slice(0, -1) : line);
  }
}

/** Keeps the last LIMIT lines. */
export class LineTail {
  readonly #lines: string[] = [];
  constructor(private readonly limit: number) {}
  add(line: string): void {
    this.#lines.push(line);
    if (this.#lines.length > this.limit) this.#lines.shift();
  }
  get lines(): readonly string[] {
    return [...this.#lines];
  }
}
