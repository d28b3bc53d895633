// Every function and method of the client package called once, with the values and errors it
// gives. Shared by the end-to-end page client_wrappers.html (against the real program) and the
// package's unit tests (client/tests/unit/same-answers.test.ts, against the stand-in), so the
// stand-in is held to the program's answers.
//
//   const { results, names, api } = await runClientCases(Quillora, sleep);
//
// results: case name -> {ok: value} or {err: message, command, quillora: is a QuilloraError};
// names: the case names in order; api: the package's functions as "module.function" and
// "module.Class.method".
(function (global) {
  global.runClientCases = async function (Q, sleep) {
    var menu = Q.menu, image = Q.image, event = Q.event;

    // What a wrapper's value looks like in the report: objects of the package by class and id.
    function describe(value) {
      if (value instanceof image.Image) return { image: value.rid };
      var kinds = ['Menu', 'Submenu', 'MenuItem', 'CheckMenuItem', 'IconMenuItem', 'PredefinedMenuItem'];
      for (var i = 0; i < kinds.length; i++) {
        if (value instanceof menu[kinds[i]]) return { kind: kinds[i], rid: value.rid, id: value.id };
      }
      if (Array.isArray(value)) return value.map(describe);
      if (value instanceof Uint8Array) return { bytes: Array.from(value) };
      return value === undefined ? null : value;
    }

    var results = {};
    async function check(name, call) {
      try {
        results[name] = { ok: describe(await call()) };
      } catch (error) {
        results[name] = { err: error.message, command: error.command, quillora: error instanceof Q.QuilloraError };
      }
    }

    var heard = [];
    var stopped = [];
    var red, file, wrap, save, icon, copy, bar, extra;
    var cases = [
      ['isQuillora', function () { return Q.isQuillora(); }],
      ['greet', function () { return Q.greet('Ada'); }],
      ['invoke', function () { return Q.invoke('greet', { name: 'Bo' }); }],
      ['invoke_unknown', function () { return Q.invoke('save_file', {}); }],
      ['invoke_refused', function () { return Q.invoke('plugin:window|close'); }],

      ['app_getName', function () { return Q.app.getName(); }],
      ['app_getVersion', function () { return Q.app.getVersion(); }],
      ['app_getShellVersion', function () { return Q.app.getShellVersion(); }],

      ['path_basename', function () { return Q.path.basename('/srv/report.txt', 'txt'); }],
      ['path_dirname', function () { return Q.path.dirname('/srv/files/a.txt'); }],
      ['path_extname', function () { return Q.path.extname('a.tar.gz'); }],
      ['path_isAbsolute', function () { return Q.path.isAbsolute('/a'); }],
      ['path_join', function () { return Q.path.join('a', 'b', '../c'); }],
      ['path_normalize', function () { return Q.path.normalize('/a/./b//'); }],
      ['path_resolve', function () { return Q.path.resolve('/srv', 'x.txt'); }],
      ['path_resolveDirectory', function () { return Q.path.resolveDirectory('app_cache', 'thumbs'); }],
      ['path_resolveDirectory_out', function () { return Q.path.resolveDirectory('app_data', '../x'); }],

      ['window_availableMonitors', function () { return Q.window.availableMonitors(); }],
      ['window_currentMonitor', function () { return Q.window.currentMonitor(); }],
      ['window_primaryMonitor', function () { return Q.window.primaryMonitor(); }],
      ['window_monitorFromPoint', function () { return Q.window.monitorFromPoint(1, 1); }],
      ['window_cursorPosition', function () { return Q.window.cursorPosition(); }],
      ['window_getAllWindows', function () { return Q.window.getAllWindows(); }],
      ['window_innerPosition', function () { return Q.window.innerPosition(); }],
      ['window_outerPosition', function () { return Q.window.outerPosition('main'); }],
      ['window_innerSize', function () { return Q.window.innerSize(); }],
      ['window_outerSize', function () { return Q.window.outerSize(); }],
      ['window_innerSize_side', function () { return Q.window.innerSize('side'); }],
      ['window_scaleFactor', function () { return Q.window.scaleFactor(); }],
      ['window_theme', function () { return Q.window.theme(); }],
      ['window_title', function () { return Q.window.title(); }],
      ['window_isClosable', function () { return Q.window.isClosable(); }],
      ['window_isDecorated', function () { return Q.window.isDecorated(); }],
      ['window_isEnabled', function () { return Q.window.isEnabled(); }],
      ['window_isFocused', function () { return Q.window.isFocused(); }],
      ['window_isFullscreen', function () { return Q.window.isFullscreen(); }],
      ['window_isMaximizable', function () { return Q.window.isMaximizable(); }],
      ['window_isMaximized', function () { return Q.window.isMaximized(); }],
      ['window_isMinimizable', function () { return Q.window.isMinimizable(); }],
      ['window_isMinimized', function () { return Q.window.isMinimized(); }],
      ['window_isResizable', function () { return Q.window.isResizable(); }],
      ['window_isVisible', function () { return Q.window.isVisible(); }],
      ['window_toggleMaximize', function () { return Q.window.toggleMaximize(); }],

      ['webview_getAllWebviews', function () { return Q.webview.getAllWebviews(); }],
      ['webview_webviewPosition', function () { return Q.webview.webviewPosition(); }],
      ['webview_webviewSize', function () { return Q.webview.webviewSize(); }],
      ['webview_webviewSize_side', function () { return Q.webview.webviewSize('side'); }],

      ['image_new', async function () { return (red = await image.Image.new(new Uint8Array([255, 0, 0, 255, 0, 0, 255, 255]), 2, 1)); }],
      ['image_new_short', function () { return image.Image.new([1, 2, 3, 4], 2, 1); }],
      ['image_fromBytes', function () { return image.Image.fromBytes(new Uint8Array([137, 80, 78, 71])); }],
      ['image_fromPath', function () { return image.Image.fromPath('/tmp/a.png'); }],
      ['image_rgba', function () { return red.rgba(); }],
      ['image_size', function () { return red.size(); }],

      ['event_listen', async function () {
        stopped.push(await event.listen('client-ping', function (e) { heard.push(['listen', e.event, e.payload]); }));
        return null;
      }],
      ['event_once', async function () {
        stopped.push(await event.once('client-ping', function (e) { heard.push(['once', e.event, e.payload]); }, { target: 'main' }));
        return null;
      }],
      ['event_emit', function () { return event.emit('client-ping', { n: 1 }); }],
      ['event_emitTo', function () { return event.emitTo('main', 'client-ping', { n: 2 }); }],
      ['event_heard', async function () {
        for (var i = 0; i < 100 && heard.length < 3; i++) await sleep(20);
        return heard;
      }],
      ['event_unlisten', async function () { await stopped[0](); await stopped[0](); return null; }],
      ['event_listen_bad_name', function () { return event.listen('bad name', function () {}); }],

      ['menu_MenuItem_new', async function () { return (save = await menu.MenuItem.new({ id: 'save', text: 'Save', accelerator: 'cmdorctrl+s' })); }],
      ['menu_CheckMenuItem_new', async function () { return (wrap = await menu.CheckMenuItem.new({ id: 'wrap', text: 'Wrap', checked: false })); }],
      ['menu_IconMenuItem_new', async function () { return (icon = await menu.IconMenuItem.new({ id: 'red', text: 'Red', icon: red })); }],
      ['menu_PredefinedMenuItem_new', async function () { return (copy = await menu.PredefinedMenuItem.new({ item: 'copy' })); }],
      ['menu_Submenu_new', async function () { return (file = await menu.Submenu.new({ id: 'file', text: 'File', items: [save] })); }],
      ['menu_Menu_new', async function () { return (bar = await menu.Menu.new({ id: 'bar', items: [file] })); }],
      ['menu_Menu_default', function () { return menu.Menu.default(); }],
      ['menu_append', function () { return file.append([wrap]); }],
      ['menu_prepend', function () { return file.prepend(icon); }],
      ['menu_insert', function () { return file.insert(copy, 1); }],
      ['menu_insert_past_end', async function () { return file.insert((extra = await menu.MenuItem.new({ text: 'x' })), 9); }],
      ['menu_items', function () { return file.items(); }],
      ['menu_get', function () { return bar.get('wrap'); }],
      ['menu_remove', function () { return file.remove(copy); }],
      ['menu_removeAt', function () { return file.removeAt(0); }],
      ['menu_text', function () { return save.text(); }],
      ['menu_setText', async function () { await save.setText('Save all'); return save.text(); }],
      ['menu_isEnabled', function () { return save.isEnabled(); }],
      ['menu_setEnabled', async function () { await save.setEnabled(false); return save.isEnabled(); }],
      ['menu_setAccelerator', async function () { await save.setAccelerator('Ctrl+Nope'); }],
      ['menu_isChecked', function () { return wrap.isChecked(); }],
      ['menu_setChecked', async function () { await wrap.setChecked(true); return wrap.isChecked(); }],
      ['menu_setIcon', function () { return icon.setIcon(null); }],
      ['menu_submenu_text', function () { return file.text(); }],
      ['menu_submenu_setText', async function () { await file.setText('Files'); return file.text(); }],
      ['menu_submenu_isEnabled', function () { return file.isEnabled(); }],
      ['menu_submenu_setEnabled', async function () { await file.setEnabled(true); return file.isEnabled(); }],
      ['menu_setAsWindowsMenuForNSApp', function () { return file.setAsWindowsMenuForNSApp(); }],
      ['menu_setAsHelpMenuForNSApp', function () { return file.setAsHelpMenuForNSApp(); }],
      ['menu_setAsWindowMenu', function () { return bar.setAsWindowMenu(); }],
      ['menu_removeWindowMenu', function () { return menu.Menu.removeWindowMenu(); }],
      ['menu_setAsAppMenu', function () { return bar.setAsAppMenu(); }],
      ['menu_removeAppMenu', function () { return menu.Menu.removeAppMenu(); }],
      ['menu_popup_side', function () { return bar.popup({ x: 10, y: 10 }, 'side'); }],
      ['menu_is_checked_of_item', function () { return Q.invoke('plugin:menu|is_checked', { rid: save.rid }); }],

      ['menu_close', async function () { await copy.close(); return copy.text(); }],
      ['resources_close', async function () { await extra.close(); await extra.close(); return Q.resources.close(extra.rid); }],
      ['image_close', async function () { await red.close(); return red.size(); }],
      ['dispose', async function () {
        // Explicit resource management where the engine has it; close() is the same path.
        var gray = await image.Image.new([9, 9, 9, 255], 1, 1);
        if (typeof Symbol.asyncDispose === 'symbol') await gray[Symbol.asyncDispose]();
        else await gray.close();
        return gray.size();
      }],

      ['shell_open_refused', function () { return Q.shell.open('file:///etc/passwd'); }],
      ['shell_open_unknown_program', function () { return Q.shell.open('https://example.com/', 'no-such-browser'); }],
    ];
    for (var i = 0; i < cases.length; i++) await check(cases[i][0], cases[i][1]);

    // The package's whole API as "module.function" and "module.Class.method", so the test can
    // tell that every wrapper was called.
    function methods(cls) {
      var names = Object.getOwnPropertyNames(cls).filter(function (n) { return typeof cls[n] === 'function'; });
      for (var p = cls.prototype; p && p !== Object.prototype; p = Object.getPrototypeOf(p)) {
        names = names.concat(Object.getOwnPropertyNames(p).filter(function (n) { return n !== 'constructor'; }));
      }
      return names;
    }
    var api = ['greet', 'invoke', 'isQuillora'].filter(function (n) { return typeof Q[n] === 'function'; });
    ['app', 'event', 'image', 'menu', 'path', 'resources', 'shell', 'webview', 'window'].forEach(function (m) {
      Object.keys(Q[m]).forEach(function (k) {
        if (typeof Q[m][k] !== 'function') return;
        if (/^[A-Z]/.test(k)) methods(Q[m][k]).forEach(function (n) { api.push(m + '.' + k + '.' + n); });
        else api.push(m + '.' + k);
      });
    });
    return { results: results, names: cases.map(function (c) { return c[0]; }), api: api };
  };
})(typeof window !== 'undefined' ? window : globalThis);
