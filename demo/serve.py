"""Serves the demo service (this folder) on http://127.0.0.1:1420/ for development builds.

/quillora-client.js is the page authors' package as a classic script, from the build folder
given as the first argument (scripts/run --dev builds it into build/dev/quillora-client).
Every answer says "no-store", so the program's persistent cache never keeps an old demo page.
"""

import functools
import http.server
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT_BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "dev", "quillora-client")
CLIENT_SCRIPT = os.path.join(CLIENT_BUILD, "package", "dist", "quillora-client.js")


class NoStoreHandler(http.server.SimpleHTTPRequestHandler):
    def translate_path(self, path):
        if path.split("?")[0] == "/quillora-client.js":
            return CLIENT_SCRIPT
        return super().translate_path(path)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    handler = functools.partial(NoStoreHandler, directory=HERE)
    http.server.ThreadingHTTPServer(("127.0.0.1", 1420), handler).serve_forever()
