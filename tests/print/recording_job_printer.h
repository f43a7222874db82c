#pragma once
// A printer object for the print loop's tests: every job is painted into a
// PDF file of its own (so the page renderer treats it as a printer), and the
// device mode the job began with, its pages and its end are recorded.
#include "print/model/printer_system.h"
#include "print/print_loop.h"

#include <QPainter>
#include <QPdfWriter>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class RecordingJobPrinter : public PrintJobPrinter {
public:
    struct Job {
        std::string title;
        int orientation = 0;   // 0 portrait, 1 landscape
        int copies = 1;
        int collate = 0;
        int pages = 0;
        bool ended = false, aborted = false;
        std::string file;   // the job's PDF
    };

    RecordingJobPrinter(PrinterSystem& printers, std::string folder) : printers_(printers), folder_(std::move(folder)) {}

    std::vector<Job> jobs;
    std::function<void(int page)> onNewPage;   // after a page began (from page 2)
    int resolution = 150;

    void SetTitle(const std::string& title) override { title_ = title; }
    void BeginDoc() override
    {
        if (painter_) throw std::logic_error("BeginDoc during a job");
        const DevMode m = printers_.GetDevMode();
        Job j;
        j.title = title_;
        j.orientation = m.Orientation == DMORIENT_LANDSCAPE ? 1 : 0;
        j.copies = m.Copies;
        j.collate = m.Collate;
        j.pages = 1;
        j.file = folder_ + "/job" + std::to_string(jobs.size() + 1) + ".pdf";
        jobs.push_back(j);
        writer_ = std::make_unique<QPdfWriter>(QString::fromStdString(j.file));
        writer_->setResolution(resolution);
        writer_->setPageSize(QPageSize(QPageSize::A4));
        writer_->setPageOrientation(j.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
        painter_ = std::make_unique<QPainter>(writer_.get());
    }
    void NewPage() override
    {
        Current();
        writer_->newPage();
        ++jobs.back().pages;
        if (onNewPage) onNewPage(jobs.back().pages);
    }
    void EndDoc() override
    {
        Current();
        painter_->end();
        painter_.reset();
        writer_.reset();
        jobs.back().ended = true;
    }
    void Abort() override
    {
        Current();
        painter_->end();
        painter_.reset();
        writer_.reset();
        jobs.back().aborted = true;
    }
    QPainter& Canvas() override { return Current(); }
    int PageNumber() const override { return jobs.empty() ? 0 : jobs.back().pages; }
    int LogPixelsX() override { return resolution; }
    int LogPixelsY() override { return resolution; }

private:
    QPainter& Current()
    {
        if (!painter_) throw std::logic_error("no job");
        return *painter_;
    }
    PrinterSystem& printers_;
    std::string folder_;
    std::string title_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
};
