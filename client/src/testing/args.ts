// Reads an operation's arguments the way the program does, failing with the program's texts:
// "invalid args `<key>` for command `<operation>`: <what was wrong>".

/** A failed operation: its text is the error value the page receives. */
export class Refusal {
  constructor(readonly text: string) {}
}

function quoted(text: string): string {
  const escapes: Record<string, string> = { '"': '\\"', '\\': '\\\\', '\n': '\\n', '\r': '\\r', '\t': '\\t' };
  return '"' + text.replace(/["\\\n\r\t\x00-\x1f\x7f]/g, (c) => escapes[c] ?? '\\u{' + c.charCodeAt(0).toString(16) + '}') + '"';
}

/** A JSON value in the words of the program's argument errors. */
export function describe(value: unknown): string {
  if (value === null || value === undefined) return 'null';
  if (typeof value === 'boolean') return 'boolean `' + value + '`';
  if (typeof value === 'number') return (Number.isInteger(value) ? 'integer `' : 'floating point `') + value + '`';
  if (typeof value === 'string') return 'string ' + quoted(value);
  return Array.isArray(value) ? 'sequence' : 'map';
}

export class Args {
  /**
   * `operation` is the name the texts use (`open` for `plugin:shell|open`); `bytes` says the
   * page sent raw bytes instead of an object.
   */
  constructor(private readonly values: Record<string, unknown>, private readonly operation: string,
              private readonly bytes = false) {}

  fail(key: string, inner: string): never {
    throw new Refusal('invalid args `' + key + '` for command `' + this.operation + '`: ' + inner);
  }

  /** The value of `key`, or undefined when it is absent or null. */
  optional(key: string): unknown {
    if (this.bytes) {
      this.fail(key, 'command ' + this.operation + ' expected a value for key ' + key + ' but the IPC call used a bytes payload');
    }
    const value = this.values[key];
    return value === null ? undefined : value;
  }

  required(key: string): unknown {
    const value = this.optional(key);
    if (value === undefined) this.fail(key, 'command ' + this.operation + ' missing required key ' + key);
    return value;
  }

  private typed<T>(value: unknown, key: string, ok: boolean, expected: string): T {
    if (!ok) this.fail(key, 'invalid type: ' + describe(value) + ', expected ' + expected);
    return value as T;
  }

  string(key: string): string {
    const value = this.required(key);
    return this.typed(value, key, typeof value === 'string', 'a borrowed string');
  }

  optionalString(key: string): string | undefined {
    const value = this.optional(key);
    return value === undefined ? undefined : this.typed(value, key, typeof value === 'string', 'a string');
  }

  boolean(key: string): boolean {
    const value = this.required(key);
    return this.typed(value, key, typeof value === 'boolean', 'a boolean');
  }

  number(key: string): number {
    const value = this.required(key);
    return this.typed(value, key, typeof value === 'number', 'f64');
  }

  /** A whole number 0 or above. */
  count(key: string): number {
    const value = this.required(key);
    if (typeof value === 'number' && Number.isInteger(value) && value < 0) {
      this.fail(key, 'invalid value: ' + describe(value) + ', expected u64');
    }
    return this.typed(value, key, typeof value === 'number' && Number.isInteger(value), 'u64');
  }

  strings(key: string): string[] {
    const value = this.typed<unknown[]>(this.required(key), key, Array.isArray(this.values[key]), 'a sequence');
    for (const item of value) this.typed(item, key, typeof item === 'string', 'a string');
    return value as string[];
  }
}
