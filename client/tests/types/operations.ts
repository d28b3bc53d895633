// The package's type map names every operation the program answers: the access policy's keys
// (checked against the program by scripts/check-operations.mjs) without those that pass the
// policy but that no family answers. A key added to or dropped from either side breaks this
// file's compilation.
import type { OperationKey } from '../../src/operations.js';
import type { ALLOWED_OPERATIONS } from '../../src/testing/allowed-operations.js';

type Allowed = (typeof ALLOWED_OPERATIONS)[number];
// The shell has no tray family, and developer tools are not the page's to open.
type Unanswered = `plugin:tray|${string}` | 'plugin:webview|internal_toggle_devtools';

type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;

export const everyAnsweredKeyIsTyped: Same<Exclude<Allowed, Unanswered>, OperationKey> = true;
export const noUnansweredKeyIsTyped: Same<Extract<OperationKey, Unanswered>, never> = true;
