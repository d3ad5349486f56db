# Two commands do all the set-up: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps deps-test build run run-xvfb test install package check-asan bench fuzz screenshot format clean

# What building and running needs (scripts/packages.txt); the tests need
# scripts/packages-test.txt besides.
deps:
	@bash scripts/install-deps.sh

deps-test:
	@bash scripts/install-deps.sh test

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program only (not the tests) and starts it. Without a display it
# says so, and make run-xvfb shows it under Xvfb instead.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target oppsett
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then \
	    echo "make run: no display here (DISPLAY and WAYLAND_DISPLAY are empty): 'make run-xvfb' starts the program under Xvfb and saves a picture of its window in $(BUILD)/oppsett.png" >&2; \
	    exit 1; \
	fi
	$(BUILD)/src/app/oppsett $(ARGS)

# The program under Xvfb, with a sample settings file in a temporary folder
# (not the user's own), for a picture of its window in $(BUILD)/oppsett.png.
run-xvfb: deps $(BUILD)/CMakeCache.txt
	@bash scripts/install-deps.sh screenshot
	cmake --build $(BUILD) -j $(JOBS) --target oppsett
	bash scripts/screenshot.sh $(BUILD)/src/app/oppsett $(BUILD)/oppsett.png

test: deps-test build
	bash tests/run_tests.sh $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

# Installs under PREFIX, below DESTDIR when given (a staging folder, as
# packagers use): make install PREFIX=/usr DESTDIR=/tmp/stage
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, in $(BUILD)/package/ (CPack; dependencies from dpkg-shlibdeps).
package: build
	@bash scripts/install-deps.sh package
	cd $(BUILD) && cpack -G DEB

# The tests built with AddressSanitizer (leak checks included) and UBSan, in a
# build folder of their own; never part of `make test`. Any finding fails its
# test. Leaks are suppressed only inside Qt's and D-Bus's own libraries
# (tests/lsan.supp says which and why).
ASAN_BUILD ?= build-asan
ASAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
# The sanitizer's dlopen is called from its own library, whose run path the
# loader then uses: the test programs find the transfer library through an
# old-style run path (DT_RPATH), which the loader searches for every caller.
ASAN_RPATH = -Wl,--disable-new-dtags
ASAN_ENV = QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
check-asan: deps deps-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOPPSETT_HARDENING=OFF \
	    -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(ASAN_FLAGS) $(ASAN_RPATH)" -DCMAKE_SHARED_LINKER_FLAGS="$(ASAN_FLAGS)"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS) --timeout 1200

# Benchmarks: a Release build of their own, never part of `make test`. Each
# program runs even when one before it missed a figure. A missed figure is
# reported with the machine's load (on a busy machine the times scatter);
# BENCH_STRICT=1 makes it fail the target. BENCHES picks some (make bench
# BENCHES=transfer); BENCH_ARGS goes to each (--runs N).
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=
BENCHES ?= settings dialog transfer ini
BENCH_STRICT ?=
bench:
	@bash scripts/install-deps.sh bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DOPPSETT_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target $(addprefix bench_,$(BENCHES))
	@echo "load average before: $$(cut -d' ' -f1-3 /proc/loadavg), $$(nproc) processors"; echo
	@missed=; for b in $(BENCHES); do \
	    echo "== bench_$$b"; $(BENCH_BUILD)/bench/bench_$$b $(BENCH_ARGS) || missed="$$missed bench_$$b"; echo; \
	done; \
	echo "load average after: $$(cut -d' ' -f1-3 /proc/loadavg)"; \
	if [ -n "$$missed" ]; then \
	    echo "make bench: a figure was missed by$$missed (see its Figures above)"; \
	    if [ -n "$(BENCH_STRICT)" ]; then exit 1; fi; \
	    echo "make bench: reported, not failed; BENCH_STRICT=1 makes a missed figure fail"; \
	fi

# Fuzzing: clang with libFuzzer, AddressSanitizer (leaks included) and UBSan, for
# FUZZ_SECONDS from the seed corpus in fuzz/corpus; what it learns stays in
# fuzz/corpus-run, and an input that fails is written to fuzz/findings.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 180
FUZZ_JOBS ?= 1
# ASan keeps freed memory in a quarantine of 256 MB, and the peak it reaches in
# each size class adds up over a long run: a smaller one keeps the peak low.
FUZZ_ASAN_OPTIONS ?= quarantine_size_mb=16:detect_leaks=1
fuzz:
	@bash scripts/install-deps.sh fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOPPSETT_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_inifile
	mkdir -p fuzz/corpus-run fuzz/findings
	ASAN_OPTIONS=$(FUZZ_ASAN_OPTIONS) $(FUZZ_BUILD)/fuzz/fuzz_inifile -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=3072 -malloc_limit_mb=512 \
	    -max_len=65536 $(if $(filter-out 1,$(FUZZ_JOBS)),-jobs=$(FUZZ_JOBS) -workers=$(FUZZ_JOBS)) -artifact_prefix=fuzz/findings/ \
	    fuzz/corpus-run fuzz/corpus

# The README's screenshot (docs/screenshot.png) and one of every page with
# Liberation Sans and with DejaVu only (docs/pages/), made under Xvfb.
screenshot: deps $(BUILD)/CMakeCache.txt
	@bash scripts/install-deps.sh screenshot
	cmake --build $(BUILD) -j $(JOBS) --target oppsett
	SCREENSHOT_FONTS=liberation bash scripts/screenshot.sh $(BUILD)/src/app/oppsett docs/screenshot.png
	SCREENSHOT_FONTS=liberation bash scripts/screenshot.sh --pages $(BUILD)/src/app/oppsett docs/pages/liberation
	SCREENSHOT_FONTS=dejavu bash scripts/screenshot.sh --pages $(BUILD)/src/app/oppsett docs/pages/dejavu

# Formats the C++ sources in place with the house style (.clang-format).
format:
	@bash scripts/install-deps.sh format
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
