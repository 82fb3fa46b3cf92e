# Set-up and everyday commands; `make run` and `make test` work on a fresh Debian 12 machine.
BUILD_DIR ?= build
# The suites below the windows again, built by clang with AddressSanitizer and UndefinedBehaviorSanitizer, and the
# fuzz targets.
SANITIZE_DIR ?= $(BUILD_DIR)-sanitize
RUN_DIR ?= run
JOBS ?= $(shell nproc)

# Debian packages the build, the tests and the program need (Qt's SQLite driver for the benchmarks' lazy Qt model;
# locales for the tool's test in another region).
PACKAGES := cmake g++ make pkg-config clang-format \
	qt6-base-dev libgl-dev fonts-liberation fonts-liberation2 xvfb xauth \
	libsqlite3-dev sqlite3 libpq-dev postgresql \
	libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev \
	poppler-utils unzip \
	librsvg2-bin desktop-file-utils appstream dpkg-dev file \
	mdbtools-dev mdbtools clang libclang-rt-14-dev locales \
	libqt6sql6-sqlite
# The documents' files: their SHA-256 checksums, their pages drawn by Qt PDF, the text of scans recognised by
# Tesseract in Russian and English, scanning through SANE (its test backend for the tests).
PACKAGES += nettle-dev qt6-pdf-dev libtesseract-dev tesseract-ocr tesseract-ocr-rus tesseract-ocr-eng libsane-dev \
	sane-utils libsane1
# Qt's own texts (file dialogs, context menus) in Russian
PACKAGES += qt6-translations-l10n
# The XLSX writer deflates with zlib; xmllint checks the workbook's parts in the tests.
PACKAGES += zlib1g-dev libxml2-utils
# The text search's Snowball stemmers.
PACKAGES += libstemmer-dev
# The documents' files: Qt's reader of TIFF pictures (scans and faxes of several pages), for their pages.
PACKAGES += qt6-image-formats-plugins

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build sanitize test run package format format-check bench bench-copy clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOCREG_WERROR=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only what the sanitized suites and the fuzzers need: no windows, no benchmarks.
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOCREG_WERROR=ON \
	    -DDOCREG_SANITIZE=ON -DDOCREG_BUILD_FUZZERS=ON -DDOCREG_BUILD_UI=OFF -DDOCREG_BUILD_BENCHMARKS=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

test: build sanitize format-check
	tools/run-tests.sh $(BUILD_DIR) $(SANITIZE_DIR)

run: build
	mkdir -p $(RUN_DIR)
	[ -f $(RUN_DIR)/docs.mdb ] || $(BUILD_DIR)/tools/docreg-db create --demo $(RUN_DIR)/docs.mdb
	cd $(RUN_DIR) && $(abspath $(BUILD_DIR))/app/docreg

# The Debian package, docreg_<version>_<architecture>.deb in the build folder.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

bench: build
	DOCREG_PG_DURABLE=1 tools/with-test-postgres.sh $(BUILD_DIR)/bench/docreg-bench

bench-copy: build
	tools/with-test-postgres.sh $(BUILD_DIR)/bench/docreg-copy-bench

# Every C++ source of the project (found without git, which a fresh machine may lack).
SOURCES = find app db jet dataset store workflow reports sheets capture ui tools tests bench -name '*.cpp' -o -name '*.h'

format:
	$(SOURCES) | xargs clang-format -i

format-check:
	$(SOURCES) | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
