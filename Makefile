# A thin layer over CMake. `make run` builds the game and starts it; `make test` builds it and
# runs the whole test suite. Both first install any missing Debian packages.
BUILD ?= build
PACKAGES = cmake g++ make libsdl2-dev libsdl2-mixer-dev libgtest-dev googletest libbenchmark-dev lame
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps build run test bench walkthrough screenshots clean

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

# The whole game played through, written out as one plain replay script, build/walkthrough.txt.
walkthrough: build
	tests/walkthrough/run_walkthrough.sh $(BUILD)/game $(abspath $(BUILD))/tests/tumblewick-walkthrough $(abspath $(BUILD))/walkthrough.txt

# Pictures of every place, taken by a replay of the walkthrough, as PNG in docs/screenshots/.
screenshots: build
	@command -v /usr/bin/convert >/dev/null || { $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends imagemagick; }
	rm -rf $(BUILD)/shots && mkdir -p $(BUILD)/shots docs/screenshots
	tests/walkthrough/run_walkthrough.sh $(BUILD)/game $(abspath $(BUILD))/tests/tumblewick-walkthrough $(abspath $(BUILD))/screenshots.txt $(abspath $(BUILD))/shots
	for f in $(BUILD)/shots/*.bmp; do /usr/bin/convert "$$f" docs/screenshots/$$(basename "$$f" .bmp).png; done

clean:
	rm -rf $(BUILD)
