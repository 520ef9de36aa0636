#!/bin/sh
# A verifier that plays nothing and says "verified" at once, for `make board-bench` to measure
# the board's own cost (HTTP, the database, the queue, starting a process) apart from a replay's.
# Asked what it plays with, it names nothing.
if [ "$1" = --identity ]; then echo '{}'; exit 0; fi
echo '{"verdict":"verified","reason":"","record":"run","finished":true,"inGameMs":60000,"claimedInGameMs":60000,"realMs":60000,"splits":[{"name":"finish","ms":60000}],"version":"v0.4","data":null,"rules":null,"date":null}'
