# make run      installs what the build needs, builds ORN and starts it on its
#               default line (your shell)
# make test     installs what the tests need, builds, runs every test
# make install  installs ORN under PREFIX (/usr/local), staged under DESTDIR
# make deb      builds the Debian package $(BUILD)/orn_VERSION_ARCH.deb
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build run test deps build-deps bench fuzz clean format format-check include-check install deb

all: build

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)

# What the build needs comes first: $(BUILD)/Makefile runs cmake.
run: build-deps
	@$(MAKE) --no-print-directory $(BUILD)/Makefile
	cmake --build $(BUILD) --target orn -j$(JOBS)
	$(BUILD)/orn $(ARGS)

install: $(BUILD)/Makefile
	cmake --build $(BUILD) --target orn -j$(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

deb:
	./scripts/make-deb.sh $(BUILD) $(JOBS)

build-deps:
	./scripts/install-deps.sh build

deps:
	./scripts/install-deps.sh test

test: deps include-check build format-check
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	./scripts/check-install.sh $(BUILD) $(JOBS)
	./fuzz/run_fuzz.sh 60

bench: deps build
	$(BUILD)/orn_bench
	./bench/idle.sh $(BUILD)/orn
	./bench/replay_memory.sh $(BUILD)/orn

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

include-check:
	python3 scripts/check-includes.py

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
