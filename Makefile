# The two commands of the project: `make test` and `make demo`. Each installs what is missing,
# configures and builds before it runs.

JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
FUZZ      ?= build-fuzz
FUZZ_SECONDS ?= 10
GENERATOR ?= Ninja
PREFIX    ?= /usr/local

.PHONY: test demo install deps build unit-asan fuzz format format-check clean

test: deps format-check build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory unit-asan
	$(MAKE) --no-print-directory fuzz

# Two desktops synchronising through a GroupWare server on 127.0.0.1; builds only what it runs.
# The configure and build output goes to $(BUILD)/demo-build.log, shown only when they fail.
demo: deps
	@mkdir -p $(BUILD)
	@echo "Building what the demo runs (log: $(BUILD)/demo-build.log)..."
	@{ cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo && \
	  cmake --build $(BUILD) -j$(JOBS) --target gwserver outlook-host fernlink-sync cclient; } \
	  > $(BUILD)/demo-build.log 2>&1 || { cat $(BUILD)/demo-build.log; exit 1; }
	scripts/demo.sh $(BUILD)/bin

# The programs, their libraries, manual pages, bash completion and the systemd user units under
# PREFIX (make install PREFIX=~/.local for one user); see docs/fernlink-sync.md.
install: deps
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS) --target fernlink-sync gwserver outlook-host tnef-tool mapi-inspect cclient fernlink man_pages
	cmake --install $(BUILD) --prefix $(PREFIX)

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
unit-asan: deps
	cmake -S . -B $(ASAN) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DFL_SANITIZE=ON
	cmake --build $(ASAN) -j$(JOBS) --target unit_tests
	cd $(ASAN) && ctest --output-on-failure -j$(JOBS) -L unit

# Every fuzz target for a short run (FL_FUZZ_SECONDS each).
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFL_FUZZ=ON -DFL_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ) -j$(JOBS) --target fuzzers
	cd $(FUZZ) && ctest --output-on-failure -j$(JOBS) -L fuzz

format:
	scripts/format.sh

format-check:
	scripts/format.sh --check

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
