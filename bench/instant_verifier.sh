#!/bin/sh
# A verifier that plays nothing and says "verified" at once, for `make board-bench` to measure
# the board's own cost (HTTP, the database, the queue, starting a process) apart from a replay's.
# The records the board asks about at its start (a line with a "?") it refuses, naming nothing.
if grep -q ': ?$' "$2"; then
  echo '{"verdict":"refused","reason":"It is not a record of mine.","record":"run","finished":false,"inGameMs":null,"claimedInGameMs":null,"realMs":null,"splits":[],"version":null,"data":null,"rules":null,"date":null}'
  exit 2
fi
echo '{"verdict":"verified","reason":"","record":"run","finished":true,"inGameMs":60000,"claimedInGameMs":60000,"realMs":60000,"splits":[{"name":"finish","ms":60000}],"version":"v0.4","data":null,"rules":null,"date":null}'
