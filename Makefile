# Two set-up commands for a fresh machine (see README.md):
#   make demo   installs dependencies, builds, installs the plug-ins, renders a demonstration
#   make test   installs dependencies, builds in Release and runs the whole test suite
# Further targets: make build, make install, make package, make windows, make bench, make format, make artwork, make screenshots, make manual, make clean; plain `make` lists them.

BUILD_DIR ?= build
CONFIG    ?= Release
JOBS      ?= $(shell nproc)
# ccache keeps its cache outside the work tree, shared by every clone and by CI.
export CCACHE_DIR ?= $(HOME)/.cache/vantrel-ccache
export CCACHE_MAXSIZE ?= 5G
# Paths relative to the checkout, so that every clone shares cache entries.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true

CMAKE_FLAGS ?=
# WERROR=1 makes every warning in the project's own code an error (CI sets it).
WERROR ?= 0
# make install PREFIX=DIR (or PREFIX=DIR make install) installs into DIR/lib/vst3,
# DIR/lib/lv2, DIR/bin and DIR/share/doc/vantrel; without it, into the user's ~/.vst3,
# ~/.lv2, ~/.local/bin and ~/.local/share/doc/vantrel.
PREFIX ?=
INSTALL_TARGETS = Vantrel_VST3 Vantrel_LV2 Vantrel_Standalone vantrel-render
TEST_TARGETS = engine_tests shell_tests editor_tests compressor_editor_tests editor_window_tests product_tests tools_tests plugin_tests \
               concurrency_tests realtime_tests \
               $(INSTALL_TARGETS) vantrel-democlip vantrel-manual-tables hosts_juce_tests hosts_fixture_writer
# make test also runs the sanitizer builds (scripts/sanitize.sh); SANITIZE=0 skips them.
SANITIZE ?= 1
# make package writes the release tarball and the Debian package here.
DIST ?= dist

.PHONY: help setup configure build test format format-check sanitize fuzz demo install uninstall package windows bench tanh-check artwork screenshots manual clean

# Plain `make` lists the targets: every rule with a "## what it does" comment.
.DEFAULT_GOAL := help
help:
	@echo "Usage: make TARGET   (build output goes to $(BUILD_DIR)/)"
	@awk -F ':.*## ' '/^[a-z][a-z-]*:.*## / { printf "  %-13s %s\n", $$1, $$2 }' $(MAKEFILE_LIST)

setup: ## install the Debian packages the build needs
	@bash scripts/setup.sh

# Configures once (or again when CMAKE_FLAGS are given); afterwards Ninja re-runs
# CMake by itself when a CMakeLists.txt changes. Configuring on every call would
# regenerate the embedded panel images each time.
configure: setup ## configure the build (once; again when CMAKE_FLAGS are given)
	@werror=$(if $(filter 1 ON on yes,$(WERROR)),ON,OFF); \
	if [ ! -f $(BUILD_DIR)/build.ninja ] || [ -n "$(CMAKE_FLAGS)" ] \
	    || ! grep -q "^CMAKE_BUILD_TYPE:STRING=$(CONFIG)$$" $(BUILD_DIR)/CMakeCache.txt \
	    || ! grep -q "^VANTREL_WERROR:BOOL=$$werror$$" $(BUILD_DIR)/CMakeCache.txt; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(CONFIG) -DVANTREL_WERROR=$$werror $(CMAKE_FLAGS) >/dev/null; \
	fi

build: configure ## build everything: plug-ins, tools, tests, benchmarks
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: configure format-check ## check the C++ layout, build and run the whole test suite, then the sanitizer runs
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(TEST_TARGETS)
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then \
		JOBS=$(JOBS) WERROR=$(WERROR) bash scripts/windows.sh build-windows $(DIST); \
	else \
		echo "test: MinGW-w64 is missing: no Windows build, its Wine tests will say they are skipped"; \
	fi
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
ifneq ($(SANITIZE),0)
	@$(MAKE) --no-print-directory sanitize
endif

format: ## lay out every C++ source as .clang-format says
	@bash scripts/format.sh

format-check: setup ## fail, naming the files, where a C++ source is not laid out as make format would
	@bash scripts/format.sh check

sanitize: setup ## the tests under ASan+UBSan with short fuzz runs, and the thread test under TSan
	@JOBS=$(JOBS) WERROR=$(WERROR) bash scripts/sanitize.sh address
	@JOBS=$(JOBS) WERROR=$(WERROR) bash scripts/sanitize.sh thread

fuzz: setup ## run each fuzz target for FUZZ_SECONDS (default 300), corpus kept in build-asan/
	@JOBS=$(JOBS) WERROR=$(WERROR) bash scripts/sanitize.sh fuzz

demo: build ## build, install the plug-ins and render a demonstration into demo/
	@bash scripts/demo.sh $(BUILD_DIR)

install: configure ## install the plug-ins, the Standalone app and vantrel-render (PREFIX=DIR: into DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(INSTALL_TARGETS)
	@bash scripts/install.sh --build-dir $(BUILD_DIR) $(if $(PREFIX),--prefix "$(PREFIX)")

uninstall: ## remove exactly what make install put there (same PREFIX)
	@bash scripts/install.sh --uninstall $(if $(PREFIX),--prefix "$(PREFIX)")

package: configure ## build the release tarball and the Debian package into dist/ (DIST=DIR: into DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(INSTALL_TARGETS)
	@bash scripts/package.sh $(BUILD_DIR) $(DIST)

windows: setup ## cross-build the Windows VST3, app and renderer into build-windows/, and the zip into dist/
	@JOBS=$(JOBS) WERROR=$(WERROR) bash scripts/windows.sh build-windows $(DIST)

bench: configure ## run the benchmarks
	@bash scripts/bench.sh $(BUILD_DIR)

tanh-check: configure ## prove the engine's vector tanh equal to the C library's tanhf for all 2^32 inputs (~2 min)
	@JOBS=$(JOBS) bash scripts/tanh-check.sh $(BUILD_DIR)

screenshots: configure ## render the editor and panel states, the labelled editor and the curves into docs/
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target vantrel-screenshots vantrel-render
	@bash scripts/screenshots.sh $(BUILD_DIR)

manual: configure ## write the manual's preset and parameter tables (docs/manual.md) from the product
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target vantrel-manual-tables
	@$(BUILD_DIR)/tools/vantrel-manual-tables update docs/manual.md

artwork: setup ## regenerate the panel images
	@/usr/bin/python3 assets/generator/generate.py

clean: ## remove the build directories
	@rm -rf $(BUILD_DIR) build-asan build-tsan build-windows
