# A thin layer over CMake. `make run` builds the game folder and starts the game; `make test`
# builds it and the web version and runs the whole test suite, the browser's included. `make web`
# builds the web version into build/web/ and `make serve` serves it on 127.0.0.1; `make board`
# starts the leaderboard on 127.0.0.1:8080; `make deb` makes the Debian packages, the game's and
# the board's, from debian/, and `make install` installs it all (PREFIX, /usr/local unless given). All first
# install any missing Debian packages.
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
SOAK_BUILD ?= build-soak
FUZZ_SECONDS ?= 300
SOAK_PASSES ?= 1000000
SOAK_SEED ?= 1
# Only `make fuzz` and `make soak` need clang, to build the game again under the sanitizers.
HARDENING_PACKAGES = clang libclang-rt-14-dev
# Empty: every reader the fuzz target lists (art, each area with a map, save, replay, record,
# json, settings).
FUZZ_READERS ?=
PORT ?= 8000
# desktop-file-utils and appstream validate what the install puts on the desktop (tested);
# dpkg-buildflags (dpkg-dev) gives every build Debian's own compiler flags.
PACKAGES = cmake g++ make libsdl2-dev libsdl2-mixer-dev libgtest-dev googletest libbenchmark-dev lame zlib1g-dev \
	nlohmann-json3-dev desktop-file-utils appstream dpkg-dev $(BOARD_PACKAGES)
# The leaderboard server: HTTP, its two databases' client libraries, SHA-256 from OpenSSL (and JSON,
# which the game's records use too).
BOARD_PACKAGES = pkgconf libcpp-httplib-dev libsqlite3-dev libpqxx-dev libssl-dev
# Its tests and benchmark start a PostgreSQL cluster of their own with pg_virtualenv; a test reads
# its listening socket's queue with ss (iproute2), opens a stopped board's file with sqlite3, checks its
# service unit with systemd-analyze (systemd, which need not run) and renders its manual (groff).
BOARD_CHECK_PACKAGES = postgresql postgresql-common iproute2 systemd sqlite3 groff-base
BOARD_LISTEN ?= 127.0.0.1:8080
# `make deb` (dpkg-buildpackage, debian/) needs debhelper, and devscripts' dcmd to gather what it
# made; dpkg-shlibdeps (dpkg-dev, which reads the programs through file) finds the packages'
# dependencies, and lintian checks them. The package check installs the board's package into a
# clean Debian root that mmdebstrap makes from the machine's own apt sources.
DEB_PACKAGES = dpkg-dev debhelper devscripts file lintian mmdebstrap
# The web version and its browser test need these too; playing on the desktop does not.
WEB_PACKAGES = emscripten chromium
# xvfb and xauth give the window benchmark a display of its own.
WINDOW_BENCH_PACKAGES = xvfb xauth
# The session record's window check also types into that display; the window manager check
# runs openbox there and reads the window's hints with xprop (x11-utils).
WINDOW_CHECK_PACKAGES = xvfb xauth xdotool openbox x11-utils
# The licence check runs reuse, the package test hardening-check (devscripts), and the manual
# pages' check mandoc.
PACKAGE_CHECK_PACKAGES = reuse devscripts mandoc
# The best run's check kills the runner in the middle of its writes with strace's fault injection.
RECORD_CHECK_PACKAGES = strace
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PASSES ?= 1000
WEB_OUT = $(abspath $(BUILD))/web
# Debian's Emscripten runs its JavaScript tools with the system's Node.js modules (acorn and
# its kin, under /usr/share/nodejs), where a Node.js not from Debian does not look by itself.
EMENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}
NPM_READY = web/node_modules/.package-lock.json

.PHONY: deps web-deps deb-deps configure build game-folder run install deb test bench window-bench walkthrough records screenshots web serve web-figures board board-bench fuzz soak clean

# Installs those of the packages named that are missing: $(call install-missing,PACKAGES,EXTRA_CHECKS)
define install-missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	$(2) \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install-missing,$(PACKAGES),)

web-deps:
	$(call install-missing,$(WEB_PACKAGES),command -v node >/dev/null || missing="$$missing nodejs"; command -v npm >/dev/null || missing="$$missing npm";)

deb-deps:
	$(call install-missing,$(DEB_PACKAGES),)

# Configured once: from then on the build configures itself again when a CMake file changes, so
# that `make run` with nothing changed starts the game at once. The leaderboard is built where its
# libraries are (TW_BOARD AUTO); the tests and the board's own targets ask for it (ON), which
# configures the build again once if it was made without.
TW_BOARD ?= AUTO
test board board-bench: TW_BOARD = ON
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTW_BOARD=$(TW_BOARD)

configure: deps $(BUILD)/CMakeCache.txt
	$(if $(filter ON,$(TW_BOARD)),grep -qx 'TW_BOARD:STRING=ON' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DTW_BOARD=ON)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The game folder whole, every program and the data: no test, benchmark or soak is compiled to play.
game-folder: configure
	cmake --build $(BUILD) -j $(JOBS) --target game_folder

run: game-folder
	cd $(BUILD)/game && ./tumblewick

# What the install takes, built first, then installed: `sudo make install`, or PREFIX=DIR.
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target install_contents
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# The Debian packages, built from debian/ by dpkg-buildpackage as Debian builds them (its tests
# run unless DEB_BUILD_OPTIONS=nocheck), then gathered with their .changes into $(BUILD)/debian/.
DEB_VERSION = $(shell dpkg-parsechangelog -S Version)
DEB_ARCH = $(shell dpkg --print-architecture)
deb: deps web-deps deb-deps
	dpkg-buildpackage -us -uc -b
	rm -rf $(BUILD)/debian && mkdir -p $(BUILD)/debian
	mv $$(dcmd ../tumblewick_$(DEB_VERSION)_$(DEB_ARCH).changes) $(BUILD)/debian/
	@echo "The packages are in $(BUILD)/debian/:"; ls $(BUILD)/debian

# The web version takes the game's data and generated font from the native build. The browser
# test's probe goes only into the build the tests and the figures read (WEB_PROBE), never into the
# one a player is served.
WEB_PROBE ?= OFF
test web-figures: WEB_PROBE = ON
web: build web-deps
	$(EMENV) emcmake cmake -S . -B $(BUILD)/web-cmake -DCMAKE_BUILD_TYPE=Release \
	  -DTW_NATIVE_BUILD=$(abspath $(BUILD)) -DTW_WEB_OUT=$(WEB_OUT) -DTW_WEB_PROBE=$(WEB_PROBE)
	$(EMENV) cmake --build $(BUILD)/web-cmake -j $(JOBS)
	@echo "The web version is in $(WEB_OUT): $$(ls $(WEB_OUT)/* | grep -v -e /tumblewick-watch -e /tumblewick-shadow | xargs cat | wc -c) bytes to download (the watch's and the shadow's programs apart)"

serve: web
	node web/tools/serve.js $(WEB_OUT) $(PORT)

# The browser test's packages, exactly as the lockfile pins them.
$(NPM_READY): web/package.json web/package-lock.json
	cd web && npm ci --no-audit --no-fund
	touch $@

test: build deb-deps web $(NPM_READY)
	$(call install-missing,$(WINDOW_CHECK_PACKAGES) $(PACKAGE_CHECK_PACKAGES) $(RECORD_CHECK_PACKAGES) $(BOARD_CHECK_PACKAGES),)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cd web && TW_BUILD=$(abspath $(BUILD)) timeout 900 node --test --test-concurrency=1 test/browser.test.js test/devices.test.js test/runs.test.js test/shadow.test.js ../tests/board/board.test.js ../tests/board/phone.test.js

# The figures of docs/web.md: download size, time to the title, passes per second in the town.
web-figures: web $(NPM_READY)
	cd web && node figures/figures.js $(WEB_OUT)

bench: build
	$(BUILD)/bench/tumblewick-bench

# The leaderboard, over SQLite in $(BUILD)/board.sqlite, serving the web build (docs/board.md).
board: web
	cmake --build $(BUILD) -j $(JOBS) --target tumblewick-board
	cd $(BUILD) && ./game/tumblewick-board --listen $(BOARD_LISTEN) --web $(WEB_OUT)

# Its verifications per second per core and submit-to-verdict latency with 50 clients, over
# SQLite and over a PostgreSQL of its own (docs/board.md).
board-bench: build
	$(call install-missing,$(BOARD_CHECK_PACKAGES),)
	sh tests/board/make_runs.sh $(BUILD)/game $(BUILD)/tests/tumblewick-walkthrough $(BUILD)/board-runs
	$(BUILD)/bench/tumblewick-board-bench $(BUILD)/board-runs/first.txt sqlite 50 1000 300
	$(BUILD)/bench/tumblewick-board-bench $(BUILD)/board-runs/first.txt sqlite 50 1000 300 "" 10
	pg_virtualenv $(BUILD)/bench/tumblewick-board-bench $(BUILD)/board-runs/first.txt postgresql 50 1000 300
	$(BUILD)/bench/tumblewick-board-bench $(BUILD)/board-runs/first.txt sqlite 50 2000 120 $(abspath bench/instant_verifier.sh)
	pg_virtualenv $(BUILD)/bench/tumblewick-board-bench $(BUILD)/board-runs/first.txt postgresql 50 2000 120 $(abspath bench/instant_verifier.sh)
	$(BUILD)/bench/tumblewick-board-lists-bench sqlite 20000 2000 20
	pg_virtualenv $(BUILD)/bench/tumblewick-board-lists-bench postgresql 20000 2000 20

# The whole game played through, written out as one plain replay script, build/walkthrough.txt.
walkthrough: build
	tests/walkthrough/run_walkthrough.sh $(BUILD)/game $(abspath $(BUILD))/tests/tumblewick-walkthrough $(abspath $(BUILD))/walkthrough.txt

# The reference records under tests/records/ recorded again, after the rules number was raised
# (src/records/rules.h): those of the number before are kept in tests/records/earlier/.
records: build
	sh tests/records/reference.sh record $(abspath $(BUILD))/game $(abspath $(BUILD))/tests/tumblewick-reference \
	  $(abspath tests/records) $(abspath $(BUILD))/tests/tumblewick-walkthrough

# Pictures of every place, taken by a replay of the walkthrough, as PNG in docs/screenshots/.
screenshots: build
	@command -v /usr/bin/convert >/dev/null || { $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends imagemagick; }
	rm -rf $(BUILD)/shots && mkdir -p $(BUILD)/shots docs/screenshots
	tests/walkthrough/run_walkthrough.sh $(BUILD)/game $(abspath $(BUILD))/tests/tumblewick-walkthrough $(abspath $(BUILD))/screenshots.txt $(abspath $(BUILD))/shots
	for f in $(BUILD)/shots/*.bmp; do /usr/bin/convert "$$f" -strip -define png:exclude-chunks=date,time docs/screenshots/$$(basename "$$f" .bmp).png; done

# The window's cost beside a plain SDL loop under a virtual X server (docs/window-speed.md).
window-bench: build
	$(call install-missing,$(WINDOW_BENCH_PACKAGES),)
	sh bench/window_bench.sh $(abspath $(BUILD))/bench/tumblewick-window-bench $(abspath $(BUILD))/game $(PASSES)

fuzz: deps
	$(call install-missing,$(HARDENING_PACKAGES),)
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTW_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-readers
	fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_READERS)

soak: deps
	$(call install-missing,$(HARDENING_PACKAGES),)
	cmake -S . -B $(SOAK_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTW_SANITIZE=ON
	cmake --build $(SOAK_BUILD) -j $(JOBS) --target tumblewick-soak
	tests/soak/run_soak.sh $(SOAK_BUILD)/game $(SOAK_BUILD)/tests/tumblewick-soak $(SOAK_PASSES) $(SOAK_SEED)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(SOAK_BUILD)
