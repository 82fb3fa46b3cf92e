// The documents' files on each engine: a 5 MB PDF attached against one INSERT of the same bytes, the first page of a
// stored file drawn for the preview, the first pages of a PDF and a TIFF of several pages, and the memory a desk
// takes while it adds 200 MB.
#pragma once

#include <string>

namespace docreg {

/// Registers "BlobInsert/<engine>", "AttachFile/<engine>" and, on SQLite, "FirstPagePreview",
/// "FilePagesPreview/PdfPages" (ten scanned pages), "FilePagesPreview/TiffPages" (five) and "PeakMemory/add-200MB",
/// each on a small database of its own made when it first runs, and the save benchmarks again as "…/SQLite-with-files"
/// on the registers of a million documents holding 500 files.
void registerFileBenchmarks(const std::string& engine);

/// The child process of "PeakMemory/add-200MB": `--measure-file-peak=FOLDER` adds 200 MB to the database of
/// FOLDER's options.ini and prints the peak resident memory before and after, in kB. False for any other argument.
bool runFilePeakMeasurement(const std::string& argument);

} // namespace docreg
