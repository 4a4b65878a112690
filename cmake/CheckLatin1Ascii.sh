#!/bin/sh
# QLatin1String and QLatin1Char read their bytes as Latin-1: Chinese (UTF-8)
# inside one never equals the same text as a QString. Every such literal in
# the sources must be plain ASCII; Chinese goes in QStringLiteral / u"…".
# Run as `sh CheckLatin1Ascii.sh <project folder>` (the test suite does).
cd "$1" || exit 2
found=$(LC_ALL=C grep -rnP --include='*.cpp' --include='*.h' \
  'QLatin1(String|StringView|Char)\s*\(\s*("([^"\\]|\\.)*[\x80-\xff]|'"'"'[\x80-\xff])|fromLatin1\s*\(\s*"([^"\\]|\\.)*[\x80-\xff]' \
  src tools tests bench fuzz)
if [ -n "$found" ]; then
  echo "Latin-1 literals holding non-ASCII text (use QStringLiteral):"
  echo "$found"
  exit 1
fi
