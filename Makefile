# A thin layer over CMake. `make run` builds the game and starts it; `make test` builds it and
# runs the whole test suite. Both first install any missing Debian packages. `make fuzz` and
# `make soak` build the game again with clang under the sanitizers, in folders of their own, and
# only they need clang (docs/hardening.md).
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
SOAK_BUILD ?= build-soak
FUZZ_SECONDS ?= 300
SOAK_PASSES ?= 1000000
SOAK_SEED ?= 1
HARDENING_PACKAGES = clang libclang-rt-14-dev
FUZZ_READERS = art town mine forest shop mountain save replay
PACKAGES = cmake g++ make libsdl2-dev libsdl2-mixer-dev libgtest-dev googletest libbenchmark-dev lame
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps build run test bench fuzz soak clean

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

fuzz: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(HARDENING_PACKAGES)"
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTW_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz-,$(FUZZ_READERS))
	fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_READERS)

soak: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(HARDENING_PACKAGES)"
	cmake -S . -B $(SOAK_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTW_SANITIZE=ON
	cmake --build $(SOAK_BUILD) -j $(JOBS) --target tumblewick-soak
	tests/soak/run_soak.sh $(SOAK_BUILD)/game $(SOAK_BUILD)/tests/tumblewick-soak $(SOAK_PASSES) $(SOAK_SEED)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(SOAK_BUILD)
