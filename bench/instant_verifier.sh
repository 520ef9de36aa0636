#!/bin/sh
# A verifier that plays nothing and says "verified" at once, for `make board-bench` to measure
# the board's own cost (HTTP, the database, the queue, starting a process) apart from a replay's.
if [ "$(head -c 7 "$2")" = 'wait 10' ]; then
  echo '{"verdict": "refused", "reason": "It is not a record.", "record": "script", "version": "v0.4", "rules": "", "data": ""}'
  exit 2
fi
echo '{"verdict": "verified", "reason": "", "record": "run", "finished": true, "inGameMs": 60000, "claimedInGameMs": 60000, "realMs": 60000, "splits": [], "version": "v0.4", "data": "", "rules": "", "date": ""}'
