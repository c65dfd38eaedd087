#pragma once
// Checks of exported files with the tools users' programs trust: Python's
// csv module reads a CSV back, qpdf checks a PDF's structure and poppler's
// pdftoppm renders its pages, pugixml parses an SVG. Files go to the test's
// temporary folder on a real disk.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vx::testing_support {

struct ToolRun {
    int status = -1;
    std::string output;  // standard output and standard error
};

inline ToolRun runTool(std::string const& command)
{
    ToolRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    run.status = pclose(pipe);
    return run;
}

// A name of its own for each file a test process writes: tests run side by
// side in one temporary folder.
inline std::string uniqueName(std::string const& name)
{
    static int counter = 0;
    return std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + name;
}

inline std::string writeTempFile(std::string const& name, std::string const& bytes)
{
    std::string const path = ::testing::TempDir() + uniqueName(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

using CsvRows = std::vector<std::vector<std::string>>;

// The cells of a CSV text as Python's csv module reads them (the byte-order
// mark taken off as a spreadsheet does). A file Python cannot read gives no
// rows and a failed expectation.
inline CsvRows readCsvWithPython(std::string const& csv)
{
    std::string const path = writeTempFile("export-check.csv", csv);
    // Cells and rows come back split by the ASCII unit and record separators.
    std::string const script = "import csv,sys\n"
                               "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                               "    for row in csv.reader(f, strict=True):\n"
                               "        sys.stdout.write('\\x1f'.join(row) + '\\x1e')\n";
    std::string const scriptPath = writeTempFile("export-check.py", script);
    ToolRun const run = runTool(std::string(VENDRIX_PYTHON) + " " + scriptPath + " " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    CsvRows rows;
    std::vector<std::string> row;
    std::string cell;
    for (char c : run.output) {
        if (c == '\x1f') {
            row.push_back(std::move(cell));
            cell.clear();
        } else if (c == '\x1e') {
            row.push_back(std::move(cell));
            cell.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            cell += c;
        }
    }
    return rows;
}

// qpdf --check of a PDF: whether it passed, and what qpdf said.
inline ToolRun qpdfCheck(std::string const& pdfPath)
{
    return runTool("qpdf --check " + pdfPath);
}

// Renders one page (1-based) of a PDF to PNG with pdftoppm at a resolution;
// answers the PNG's path, or the empty text when pdftoppm failed.
inline std::string renderPdfPage(std::string const& pdfPath, int page, int dpi, std::string const& outStem)
{
    std::string const stem = ::testing::TempDir() + uniqueName(outStem);
    std::string const command = "pdftoppm -png -singlefile -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
        " -l " + std::to_string(page) + " " + pdfPath + " " + stem;
    ToolRun const run = runTool(command);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.status == 0 ? stem + ".png" : std::string();
}

}  // namespace vx::testing_support
