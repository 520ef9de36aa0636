# A thin layer over CMake. `make run` builds the game and starts it; `make test` builds it and
# runs the whole test suite. Both first install any missing Debian packages.
BUILD ?= build
# desktop-file-utils and appstream validate what the install puts on the desktop (tested);
# xvfb and xauth give the window benchmark a display of its own.
PACKAGES = cmake g++ make libsdl2-dev libsdl2-mixer-dev libgtest-dev googletest libbenchmark-dev lame \
	desktop-file-utils appstream xvfb xauth
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PASSES ?= 1000

.PHONY: deps build run test bench window-bench clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/game && ./tumblewick

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/tumblewick-bench

# The window's cost beside a plain SDL loop under a virtual X server (docs/window-speed.md).
window-bench: build
	sh bench/window_bench.sh $(abspath $(BUILD))/bench/tumblewick-window-bench $(abspath $(BUILD))/game $(PASSES)

clean:
	rm -rf $(BUILD)
