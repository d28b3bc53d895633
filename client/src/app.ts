// The application's identity (the app family).
import { call } from './core.js';

/** The application's name: "Quillora". */
export const getName = (): Promise<string> => call('plugin:app|name');
/** The application's version as semantic-version text, e.g. "0.1.0". */
export const getVersion = (): Promise<string> => call('plugin:app|version');
/** The version of the program's desktop shell layer, which follows its operations. */
export const getShellVersion = (): Promise<string> => call('plugin:app|shell_version');
