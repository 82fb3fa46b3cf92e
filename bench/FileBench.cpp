// Attaching, previewing and the memory of a large add, each against its baseline of the same run.
#include "bench/FileBench.h"

#include "bench/BenchDatabase.h"
#include "bench/SaveBench.h"
#include "db/ConnectionFactory.h"
#include "store/DocumentFiles.h"
#include "store/FileExport.h"
#include "tests/store/GeneratedContent.h"
#include "tests/ui/MultiPageTiff.h"
#include "ui/FilePages.h"
#include "ui/ScanDialog.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace docreg {
namespace {

const DocumentRef kDocument{"vhod", 1};
/// The preview's file stays, so that the attach may add the same bytes to the other document meanwhile.
const DocumentRef kPreviewed{"vhod", 2};

void twoDocuments(Connection& connection) {
    connection.execute("INSERT INTO vhod (tema) VALUES ('Письмо со сканом')");
    connection.execute("INSERT INTO vhod (tema) VALUES ('Письмо для просмотра')");
}

/// A small database per engine with two documents, made at first use.
BenchDatabase& database(const std::string& engine) {
    static std::map<std::string, std::unique_ptr<BenchDatabase>> made;
    auto& slot = made[engine];
    if (!slot)
        slot = std::make_unique<BenchDatabase>(twoDocuments,
                                               engine == "SQLite" ? SqlDialect::Sqlite : SqlDialect::Postgres);
    return *slot;
}

/// A PDF of about 5 MB, as a scanner makes it: two pages, each holding a picture that hardly compresses.
const std::string& scannedPdf() {
    static const std::string bytes = [] {
        QImage scan(1650, 1650, QImage::Format_RGB32);
        QRandomGenerator random(26);
        for (int y = 0; y < scan.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(scan.scanLine(y));
            for (int x = 0; x < scan.width(); ++x)
                line[x] = random.generate() | 0xff000000;
        }
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(150);
        QPainter painter(&writer);
        painter.drawImage(QRect(0, 0, scan.width(), scan.height()), scan);
        writer.newPage();
        painter.drawImage(QRect(0, 0, scan.width(), scan.height()), scan.mirrored());
        painter.end();
        return pdf.toStdString();
    }();
    return bytes;
}

/// The baseline: the same bytes in one INSERT of one blob, committed, into a table of its own.
void BlobInsert(benchmark::State& state, std::string engine) {
    auto connection = database(engine).connect();
    const char* type = connection->dialect() == SqlDialect::Sqlite ? "BLOB" : "bytea";
    connection->execute(std::string("CREATE TABLE IF NOT EXISTS bench_blob (data ") + type + ")");
    for (auto _ : state) {
        connection->beginTransaction();
        connection->execute("INSERT INTO bench_blob (data) VALUES (?)", {Value::blob(scannedPdf())});
        connection->commit();
        state.PauseTiming();
        connection->execute("DELETE FROM bench_blob");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scannedPdf().size()));
    state.counters["file_MB"] = double(scannedPdf().size()) / (1024 * 1024);
}

/// A desk attaching the PDF: streamed in chunks with its checksum, the duplicate check, one transaction.
void AttachFile(benchmark::State& state, std::string engine) {
    auto connection = database(engine).connect();
    DocumentFiles files(*connection);
    for (auto _ : state) {
        std::istringstream content(scannedPdf());
        StoredFile added = files.add(kDocument, {"скан.pdf", "bench", int64_t(scannedPdf().size())}, content);
        state.PauseTiming();
        files.remove(added.id);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scannedPdf().size()));
}

/// The preview of a stored PDF: its content written out of the database and its first page drawn for the tab.
void FirstPagePreview(benchmark::State& state) {
    auto connection = database("SQLite").connect();
    DocumentFiles files(*connection);
    std::istringstream content(scannedPdf());
    static int64_t id = files.add(kPreviewed, {"превью.pdf", "bench", int64_t(scannedPdf().size())}, content).id;
    std::filesystem::path path = database("SQLite").dir() / "preview.pdf";
    for (auto _ : state) {
        std::filesystem::remove(path);
        writeFileOut(files, id, path);
        std::vector<QImage> pages =
            firstPages(QString::fromStdString(path.string()), QStringLiteral("превью.pdf"), 1, kPreviewBox);
        benchmark::DoNotOptimize(pages);
    }
}

/// A scanned office page: A4 at 150 dpi in grey, white with lines of dark words and a little of the scanner's
/// noise, different on every page.
QImage scannedPage(int number) {
    QImage page(1240, 1754, QImage::Format_Grayscale8);
    page.fill(250);
    QRandomGenerator random(quint32(100 + number));
    QPainter painter(&page);
    for (int line = 0; line < 45; ++line)
        for (int x = 120; x < 1100;) {
            int word = 30 + int(random.bounded(120));
            painter.fillRect(x, 150 + line * 33, word, 18, QColor(40, 40, 40));
            x += word + 14;
        }
    painter.end();
    for (int speck = 0; speck < 4000; ++speck)
        page.scanLine(int(random.bounded(page.height())))[random.bounded(page.width())] = uchar(random.bounded(256));
    return page;
}

/// The preview of a stored file of several pages as the card makes it when the file is selected: the file
/// written out of the database and its first pages drawn; `per_page_ms` is each page's share.
void FilePagesPreview(benchmark::State& state, std::string name, std::function<void(const QString&)> write) {
    static std::map<std::string, int64_t> stored;
    std::filesystem::path source = database("SQLite").dir() / ("source-" + name);
    std::filesystem::path path = database("SQLite").dir() / ("preview-" + name);
    auto connection = database("SQLite").connect();
    DocumentFiles files(*connection);
    if (!stored.count(name)) {
        write(QString::fromStdString(source.string()));
        std::ifstream content(source, std::ios::binary);
        stored[name] = files.add(kPreviewed, {name, "bench", int64_t(std::filesystem::file_size(source))}, content).id;
    }
    size_t drawn = 0;
    std::chrono::duration<double, std::milli> spent{0};
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::filesystem::remove(path);
        writeFileOut(files, stored[name], path);
        std::vector<QImage> pages =
            firstPages(QString::fromStdString(path.string()), QString::fromStdString(name), kPreviewPages, kPreviewBox);
        spent += std::chrono::steady_clock::now() - start;
        drawn = pages.size();
        benchmark::DoNotOptimize(pages);
    }
    if (drawn != size_t(kPreviewPages))
        state.SkipWithError("the preview drew fewer pages than it shows");
    state.counters["file_MB"] = double(std::filesystem::file_size(source)) / (1024 * 1024);
    state.counters["per_page_ms"] = spent.count() / (double(state.iterations()) * double(std::max<size_t>(drawn, 1)));
}

std::vector<QImage> scannedPages(int count) {
    std::vector<QImage> pages;
    for (int number = 0; number < count; ++number)
        pages.push_back(scannedPage(number));
    return pages;
}

long long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// Runs this program as `--measure-file-peak=FOLDER` and reads the two peaks it prints.
std::pair<double, double> childPeaks(const std::filesystem::path& folder) {
    std::string command = "/proc/" + std::to_string(getpid()) + "/exe --measure-file-peak=" + folder.string();
    std::unique_ptr<FILE, decltype(&pclose)> child(popen(command.c_str(), "r"), &pclose);
    long long before = 0, after = 0;
    if (!child || std::fscanf(child.get(), "%lld %lld", &before, &after) != 2)
        throw std::runtime_error(command + " printed no peaks");
    return {double(before) / 1024, double(after) / 1024};
}

/// The peak resident memory of a desk adding 200 MB, and how far it rose above the process's before the add.
void AddLargeFilePeak(benchmark::State& state) {
    std::pair<double, double> peaks;
    for (auto _ : state)
        peaks = childPeaks(database("SQLite").dir());
    state.counters["peak_MB"] = peaks.second;
    state.counters["rise_MB"] = peaks.second - peaks.first;
}

/// The registers of a million documents with 500 files of 128 KiB spread over them, added once.
BenchDatabase& registersWithFiles() {
    static BenchDatabase& database = []() -> BenchDatabase& {
        BenchDatabase& registers = BenchDatabase::sqliteSecond();
        auto connection = registers.connect();
        DocumentFiles files(*connection);
        for (int i = 0; i < 500; ++i) {
            test::GeneratedStream content(128 * 1024, uint32_t(i + 1));
            files.add({"vhod", 1 + int64_t(i) * 1999 % kDocuments}, {"скан.pdf", "bench"}, content);
        }
        return registers;
    }();
    return database;
}

} // namespace

bool runFilePeakMeasurement(const std::string& argument) {
    const std::string flag = "--measure-file-peak=";
    if (argument.rfind(flag, 0) != 0)
        return false;
    std::filesystem::path folder = argument.substr(flag.size());
    std::ifstream options(folder / "options.ini");
    std::string line, connectionString;
    while (std::getline(options, line))
        if (line.rfind("ConnectionString=", 0) == 0)
            connectionString = line.substr(std::string("ConnectionString=").size());
    auto connection = openConnection(connectionString);
    DocumentFiles files(*connection);
    long long before = peakResidentKb();
    test::GeneratedStream content(kFileSizeLimit, 200);
    StoredFile added = files.add(kDocument, {"двести.bin", "bench"}, content);
    long long after = peakResidentKb();
    files.remove(added.id);
    std::printf("%lld %lld\n", before, after);
    return true;
}

void registerFileBenchmarks(const std::string& engine) {
    std::string suffix = "/" + engine;
    if (engine == "SQLite")
        registerSaveBenchmarks("SQLite-with-files", &registersWithFiles);
    benchmark::RegisterBenchmark(("BlobInsert" + suffix).c_str(), BlobInsert, engine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("AttachFile" + suffix).c_str(), AttachFile, engine)->Unit(benchmark::kMillisecond);
    if (engine != "SQLite")
        return;
    benchmark::RegisterBenchmark("FirstPagePreview", FirstPagePreview)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "FilePagesPreview/PdfPages", FilePagesPreview, "десять страниц.pdf",
        [](const QString& path) { writeScannedPdf(scannedPages(10), std::vector(10, 150), path); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FilePagesPreview/TiffPages", FilePagesPreview, "пять страниц.tiff",
                                 [](const QString& path) {
                                     std::ofstream(path.toStdString(), std::ios::binary)
                                         << test::multiPageTiff(scannedPages(5));
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PeakMemory/add-200MB", AddLargeFilePeak)
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
}

} // namespace docreg
