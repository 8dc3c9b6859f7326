"""What the reader checks share: a list of failed comparisons and the closing count."""

import sys


class Checks:
    def __init__(self, reader):
        self.reader = reader
        self.failures = []
        self.count = 0

    def __call__(self, what, got, expected):
        self.count += 1
        if got != expected:
            self.failures.append(f"{what}: got {got!r}, expected {expected!r}")

    def finish(self):
        for f in self.failures:
            print("FAILED:", f)
        print(f"{self.reader}: {self.count - len(self.failures)} passed, {len(self.failures)} failed")
        sys.exit(1 if self.failures else 0)
