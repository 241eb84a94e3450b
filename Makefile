# Set-up commands; each one installs what it needs first.
JOBS ?= $(shell nproc)

.PHONY: deps test play build release clean format demo bench bench-work soak fuzz web serve

deps:
	@bash scripts/deps.sh

build: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

release: deps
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

bench: deps
	@bash scripts/bench.sh $(ARGS)

# Instructions and simulated cache misses per stress frame: the machine's load does not move them.
bench-work: deps
	@bash scripts/bench_work.sh

soak: release
	@bash scripts/soak.sh

fuzz: deps
	@bash scripts/fuzz.sh

web: deps
	@bash scripts/web.sh

serve: web
	@bash scripts/serve.sh $(ARGS)

format:
	clang-format -i $$(git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp')

clean:
	rm -rf build
