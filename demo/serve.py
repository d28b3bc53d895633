"""Serves the demo service (this folder) on http://127.0.0.1:1420/ for development builds.

Every answer says "no-store", so the program's persistent cache never keeps an old demo page.
"""

import functools
import http.server
import os


class NoStoreHandler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    handler = functools.partial(NoStoreHandler, directory=os.path.dirname(os.path.abspath(__file__)))
    http.server.ThreadingHTTPServer(("127.0.0.1", 1420), handler).serve_forever()
