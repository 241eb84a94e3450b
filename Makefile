# Set-up commands; each one installs what it needs first.
JOBS ?= $(shell nproc)

# Extra configure options for the debug build, e.g. CMAKE_ARGS=-DBR_WERROR=ON (CI).
CMAKE_ARGS ?=

.PHONY: deps deps-play deps-test deps-web deps-bench deps-fuzz test play build release clean \
        format demo bench bench-work soak fuzz web serve

# Everything; each command below installs only its own set (scripts/deps.sh).
deps:
	@bash scripts/deps.sh

deps-play deps-test deps-web deps-bench deps-fuzz:
	@bash scripts/deps.sh $(@:deps-%=%)

build: deps-test
	cmake --preset debug $(CMAKE_ARGS)
	cmake --build --preset debug -j $(JOBS)

release: deps-play
	cmake --preset release -DBR_TESTS=OFF -DBR_BENCH=OFF
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --preset debug -j $(JOBS)
	bash scripts/web_test.sh

play: release
	@bash scripts/play.sh $(ARGS)

# Headless autoplay of every level on a fresh data folder, one line per level and a summary.
demo: release
	rm -rf build/demo-data
	./build/release/bubbleride --demo --data-dir build/demo-data $(ARGS)

bench: deps-bench
	@bash scripts/bench.sh $(ARGS)

# Instructions and simulated cache misses per stress frame: the machine's load does not move them.
bench-work: deps-bench
	@bash scripts/bench_work.sh

soak: release
	@bash scripts/soak.sh

fuzz: deps-fuzz
	@bash scripts/fuzz.sh

web: deps-web
	@bash scripts/web.sh

serve: web
	@bash scripts/serve.sh $(ARGS)

format:
	clang-format -i $$(git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp')

clean:
	rm -rf build
