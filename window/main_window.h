// The main window of the engraver controller: every control and all state.
//
// One class, several files: the members are defined in the files of this
// folder, one file a topic (controls, lifecycle, settings, queue, ...).
// Handler names are the control's name plus its event (Button4Click,
// Edit8Exit); the operations behind them are lower camel case. Families of
// like controls call one operation with the control's index.
#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "QmParam.h"
#include "link/job_stream.h"
#include "link/line_rate.h"
#include "link/move_records.h"
#include "link/port_open_text.h"
#include "jobs/job_build.h"
#include "journal/job_journal.h"
#include "journal/journalled_job.h"
#include "jobs/burn_preview_build.h"
#include "panel/arrival_watch.h"
#include "platform/result.h"
#include "jobs/jig_points.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLibrary;
class QLineEdit;
class QMenu;
class QAction;
class QButtonGroup;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QCloseEvent;
class QTabWidget;
class QTimer;
namespace qm::jobs {
class BackgroundPreview;
struct RasterJob;
}

namespace qm::port {
class MachinePort;
}


class TQmLaserForm1 : public QWidget {
public:
    explicit TQmLaserForm1(QWidget *parent = nullptr);
    ~TQmLaserForm1() override;

    // ------------------------------------------------------------------
    // Controls (controls.cpp builds them at their places)
    // ------------------------------------------------------------------
    QLabel *Image1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Image2 = nullptr, *Image3 = nullptr, *Image4 = nullptr, *Image5 = nullptr,
           *Image6 = nullptr, *Image7 = nullptr, *Image8 = nullptr, *Image9 = nullptr;
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr, *PopupMenu3 = nullptr, *PopupMenu4 = nullptr,
          *PopupMenu5 = nullptr, *PopupMenu6 = nullptr, *PopupMenu7 = nullptr, *PopupMenu8 = nullptr;
    QAction *DEL1 = nullptr, *DEL2 = nullptr, *DEL3 = nullptr, *DEL4 = nullptr,
            *DEL5 = nullptr, *DEL6 = nullptr, *DEL7 = nullptr, *DEL8 = nullptr;

    QGroupBox *GroupBox2 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QPushButton *Button4 = nullptr;

    QGroupBox *GroupBox4 = nullptr;
    QRadioButton *RadioButton12 = nullptr, *RadioButton13 = nullptr, *RadioButton14 = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr;

    QLabel *Label3 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *Button2 = nullptr, *Button3 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr;

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr,
            *TabSheet5 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr,
                *BitBtn5 = nullptr, *BitBtn6 = nullptr, *BitBtn7 = nullptr, *BitBtn8 = nullptr,
                *BitBtn9 = nullptr, *BitBtn10 = nullptr, *BitBtn11 = nullptr, *BitBtn12 = nullptr,
                *BitBtn13 = nullptr, *BitBtn14 = nullptr, *BitBtn15 = nullptr, *BitBtn16 = nullptr,
                *BitBtn17 = nullptr, *BitBtn18 = nullptr;
    QRadioButton *RadioButton3 = nullptr, *RadioButton4 = nullptr, *RadioButton5 = nullptr,
                 *RadioButton6 = nullptr, *RadioButton7 = nullptr, *RadioButton8 = nullptr,
                 *RadioButton9 = nullptr, *RadioButton10 = nullptr, *RadioButton11 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *SealN = nullptr, *Seal4 = nullptr, *Seal5 = nullptr, *Seal6 = nullptr,
                 *Seal8 = nullptr, *Seal10 = nullptr;
    QPushButton *Button1 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *Edit6 = nullptr;
    QPushButton *Button5 = nullptr;
    QLabel *Label9 = nullptr, *Label10 = nullptr;
    QLineEdit *Edit10 = nullptr, *Edit11 = nullptr;
    QCheckBox *DoubleSpeedR = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *StopButton = nullptr;  // "停止": shown while a job streams
    QTimer *Timer1 = nullptr;

    // Families, in index order (filled with the controls above).
    std::array<QLineEdit *, 11> edits{};             // Edit1 .. Edit11
    std::array<QPushButton *, 18> bitBtns{};         // BitBtn1 .. BitBtn18
    std::array<QRadioButton *, qm::jobs::kJigPoints> positionRadios{};  // RadioButton3 .. RadioButton11
    std::array<QRadioButton *, 6> sealSizeRadios{};  // SealN, Seal4, Seal5, Seal6, Seal8, Seal10
    std::array<QMenu *, 8> popupMenus{};             // PopupMenu1 .. PopupMenu8
    std::array<QAction *, 8> deleteItems{};          // DEL1 .. DEL8

    // ------------------------------------------------------------------
    // State (every field starts at zero but positionType, linePace and the
    // two queue counters)
    // ------------------------------------------------------------------
    // lifecycle.cpp: the bound encoder entry points and the library they came from.
    QM_ProcessStartFn processStartFn = nullptr;
    QM_ProcessEndFn processEndFn = nullptr;
    QM_GroupStartFn groupStartFn = nullptr;
    QM_GroupEndFn groupEndFn = nullptr;
    QM_MoveToFn moveToFn = nullptr;
    std::unique_ptr<QLibrary> encoderLibrary;

    // motion_stream.cpp: the move buffer and the packet buffer.
    MoveRecord moveBuffer[qm::link::kChunkRecords]{};
    uint8_t packetBuffer[8000]{};
    int moveCount = 0;
    MoveRecord *moveCursor = nullptr;  // kept in step, never read: addMove goes by moveCount

    // serial_port.cpp: the serial port.
    struct CommState {
        qint32 baudRate = 0;
        int dataBits = 0;
        int parity = 0;   // 0 none
        int stopBits = 0;
        int flowControl = 0;  // 0 none
    } commState;
    struct CommTimeouts {
        uint32_t readInterval = 0, readMultiplier = 0, readConstant = 0, writeMultiplier = 0,
                 writeConstant = 0;
    } commTimeouts;  // set, never applied: the machine port keeps its own time-outs
    std::unique_ptr<qm::port::MachinePort> portHandle;
    uint32_t bytesWritten = 0;  // written, never read: the stream counts its bytes
    QString portName;                  // port box text of the port last opened, for the log
    int linkOperationDepth = 0;        // > 0 while a motion operation sends its packets
    bool linkOperationFailed = false;  // a write of that operation failed: drop the rest
    // The rate that jobs are paced at: the line's. Tests that look only at
    // what a job sends raise it, so that their fake machine need not be slow.
    int linePace = qm::link::kLineBytesPerSecond;
    bool jobRunning = false;                        // a job streams; the window waits for it
    qm::link::StreamControl *runningJob = nullptr;  // its control block, while it streams
    bool closeAfterJob = false;                     // the operator closed the window during a job

    // Settings (settings.cpp loads and saves them; the handlers change them).
    // A stored one is paired with its entry of panel/machine_settings in
    // settings.cpp.
    int autoMode = 0;
    int serialPortIndex = 0;
    int portOpen = 0;
    int speed = 0;
    int highPower = 0;
    int lowPower = 0;
    int doubleSpeed = 0;
    int power255 = 0;
    int power100 = 0;
    int positionType = qm::jobs::kDefaultJigPoint;  // always a jig point
    double headX = 0, headY = 0;
    double originX = 0, originY = 0;
    double refX = 0, refY = 0;
    double testPitch = 0;
    int homeX = 0, homeY = 0;
    double jigX[qm::jobs::kJigPoints]{}, jigY[qm::jobs::kJigPoints]{};
    int sealSize = 0;
    int bitmapWidth = 0, bitmapHeight = 0;  // the width is never read
    double sealWidth = 0, sealHeight = 0;
    double edgeInset = 0;
    int gradeSteps = 0, gradeMargin = 0;  // written, never read: jobs take the plan's
    int gradeMode = 0;
    double gradeWidth = 0;
    int processOpen = 0;
    int queueBusy = 0;
    QString currentFile;                      // full path; no fixed-size buffer
    std::vector<std::unique_ptr<qm::link::MoveChunk>> chunkList;
    int thumbCount = 0;
    int thumbNumbers[8]{};  // written, never read: the queue goes by thumbFiles
    std::array<QLabel *, 8> thumbImages{};
    bool settingsDirty = false;

    // queue.cpp: queue counters (not stored between runs; they start at 999 and
    // 20), the file behind each thumbnail, the file each thumbnail's pop-up
    // menu was opened on, and the arrivals seen at the previous tick.
    int nextImportNumber = 999;
    int idleTicks = 20;
    std::array<QString, 8> thumbFiles{};
    std::array<QString, 8> menuFiles{};
    qm::panel::ArrivalWatch arrivalWatch;

    // ------------------------------------------------------------------
    // lifecycle.cpp and settings.cpp: log, settings, start-up
    // ------------------------------------------------------------------
    void addLog(const QString &line);
    // Reads every stored setting into the fields and controls, writing the
    // default of each missing one; a failure of the store leaves them as
    // they were.
    qm::platform::Outcome loadSettings();
    // Writes every setting when settingsDirty is set, then closes the serial
    // port. A failed write leaves settingsDirty set and the port as it was.
    qm::platform::Outcome saveSettings();
    // saveSettings for event handlers: a failure is shown in the error box
    // and gives false.
    bool saveSettingsOrReport();
    // The settings and encoder a job would be built with now.
    qm::jobs::JobSettings jobSettings() const;
    qm::jobs::JobEncoder jobEncoder() const;
    void loadEncoderLibrary();
    void unloadEncoderLibrary();
    void removeStaleArrivals();
    // True when every entry point that jobs and moves need is bound; otherwise
    // logs that the operation is skipped and gives false.
    bool encoderReady(const char *operation);

    // ------------------------------------------------------------------
    // serial_port.cpp, motion_stream.cpp and job_run.cpp: the serial port,
    // the motion stream, a job on its way
    // ------------------------------------------------------------------
    // Opens the port that the port box names and gives why it did not open
    // (a direct write drops its bytes without a word; a job shows why).
    qm::link::PortOpenResult openPort();
    // What the operator is told, and the log line, of a port that did not open.
    qm::link::PortOpenWords portOpenWords(const qm::link::PortOpenResult &result) const;
    void writePort(const uint8_t *buffer, int count);
    void closePort();
    void ComboBox1Change();

    void openJob(int groupMode);
    void closeJob();
    void moveHeadTo(double x, double y);
    void startRecords();
    // Appends one record to the job being built (a raster's pixel moves
    // come here mapped by a qm::link::RecordSink).
    void addMove(const MoveRecord &record);
    void addSealMove(int cut, double x, double y);
    // The job in the move buffer (since startRecords), encoded; the journal
    // keeps it when it has a start record.
    qm::journal::PreparedJob prepareBufferedJob(std::optional<qm::journal::JobStart> start = std::nullopt);
    // Sends a job while the window stays alive, and says whether it went out
    // whole, was stopped or failed. A job with a start record goes into the
    // job journal: its start before the first byte, its progress, and its
    // end before this returns. The move buffer's records are spent.
    qm::link::StreamResult sendJob(const qm::journal::PreparedJob &job);
    // Streams bytes to the machine on a worker thread, the event loop
    // running; `handed` hears the bytes handed to the system so far, on the
    // window's thread, every few hundredths of a second.
    qm::link::StreamResult streamToMachine(const qm::link::JobBytes &job,
                                           const std::function<void(std::size_t handed)> &handed = {});
    // Log line and box for a job that did not go out whole; in automatic mode
    // also switches to manual mode. `keptFile` names the seal image kept.
    void reportUnfinishedJob(const qm::link::StreamResult &result, const QString &keptFile);
    // Manual mode, stored at once, with a log line; true when automatic mode
    // was on.
    bool switchToManualMode();
    void showJobControls(bool running);
    // The progress bar leaves room for Stop or 續刻 beside it while one shows.
    void fitProgressBar();
    void StopButtonClick();  // also Esc while a job runs
    void Button2Click();   // manual dot
    void Button3Click();   // outline
    void BitBtn14Click();  // standby position

    // ------------------------------------------------------------------
    // seal_image.cpp, slope.cpp, demo_seal.cpp, light_spot.cpp: the jobs
    // ------------------------------------------------------------------
    // What became of a seal image job. The caller deletes the file after
    // Engraved and FileMissing; a Refused file (not a usable seal image, or no
    // encoder to send it) is kept, and so is the file of an Unfinished job
    // (stopped, or the line failed), which was reported.
    enum class SealJobOutcome { Engraved, FileMissing, Refused, Unfinished };
    // The job of the file currentFile; a refusal is shown here.
    SealJobOutcome engraveSealImage(bool prompt);
    // The job of a seal image already read from `path`. A refusal shows
    // nothing: its reason goes to `refusal` for the caller to report.
    SealJobOutcome engraveLoadedImage(const QString &path, qm::jobs::SealImage image, bool prompt,
                                      QString &refusal);
    // Writes a raster job's sizes into the fields that outlast it, places
    // the seal where the job placed it, and puts the job's records into the
    // move buffer.
    void showRasterJob(const qm::jobs::RasterJobBuild &job);
    // The seal that the shown start button would carve: the selected seal
    // image (Button4) or the demo seal (Button1); none while neither shows.
    // Its content is not read here.
    std::optional<qm::journal::JobSeal> sealOnOffer() const;
    // The one writer of the seal's size in millimetres (sealWidth,
    // sealHeight), by which the window places and measures the seal; without
    // an inset, edgeInset stays as it was.
    void setSealSize(double width, double height, std::optional<double> inset = std::nullopt);
    void Button4Click();
    void RadioButton12Click();
    void RadioButton13Click();
    void RadioButton14Click();
    void DoubleSpeedRClick();
    void Edit7Exit();  // slope.cpp
    // demo_seal.cpp
    void drawDemoSeal();
    void chooseSealSize(int size);
    void SealNClick() { chooseSealSize(0); }
    void Seal4Click() { chooseSealSize(4); }
    void Seal5Click() { chooseSealSize(5); }
    void Seal6Click() { chooseSealSize(6); }
    void Seal8Click() { chooseSealSize(8); }
    void Seal10Click() { chooseSealSize(10); }
    void Button1Click();
    void Button5Click();  // light_spot.cpp

    // ------------------------------------------------------------------
    // resume.cpp: the job journal, and going on with a job that did not end
    // whole
    // ------------------------------------------------------------------
    QPushButton *ResumeButton = nullptr;  // "續刻": where Stop shows during a job
    qm::journal::JobJournal jobJournal{qm::journal::defaultJournalPath()};
    // The journal's jobs that did not end whole (qm::journal::openJobs), as
    // last read: each can go on while its seal image is there.
    std::vector<qm::journal::JournalJob> openJournalJobs;
    bool journalFailureShown = false;  // a journal that cannot be written is shown once a run

    void buildResumeButton();    // from buildViewSwitch
    void connectResumeButton();  // from connectViewSwitch
    // Offers 續刻 in manual mode when the selected seal image or the demo
    // seal can go on from one of the open jobs.
    void updateResumeOffer();
    void ResumeButtonClick();
    // A journal write that failed: logged, and shown once a run.
    void reportJournalFailure();
    // Start-up: reads the journal. Gives false, having told the operator and
    // switched to manual mode, when it cannot be read: then no arrival may
    // be swept, since any of them may be a seal cut short.
    bool readJournalAtStart();
    // Start-up: the arrivals that hold the seal of an open job go into the
    // queue; gives those that could not and must stay where they are.
    QStringList queueArrivalsOfOpenJobs();
    // Start-up: each job the program did not see to its end is told in the
    // log and one box, and automatic mode is switched off; the journal then
    // records that it was cut short.
    void reportJobCutShort();

    // ------------------------------------------------------------------
    // queue.cpp: queue and automatic mode
    // ------------------------------------------------------------------
    void FormActivate();
    void Timer1Timer();
    void selectQueuedImage(int index);
    void deleteQueuedImage(int index);
    void thumbnailClick(int index) { selectQueuedImage(index); }
    void thumbnailDelete(int index);  // deleteQueuedImage, then FormActivate
    void thumbnailMenu(int index, const QPoint &at);  // opens PopupMenu<index + 1>
    void Image2Click() { thumbnailClick(0); }
    void Image3Click() { thumbnailClick(1); }
    void Image4Click() { thumbnailClick(2); }
    void Image5Click() { thumbnailClick(3); }
    void Image6Click() { thumbnailClick(4); }
    void Image7Click() { thumbnailClick(5); }
    void Image8Click() { thumbnailClick(6); }
    void Image9Click() { thumbnailClick(7); }
    void DEL1Click() { thumbnailDelete(0); }
    void DEL2Click() { thumbnailDelete(1); }
    void DEL3Click() { thumbnailDelete(2); }
    void DEL4Click() { thumbnailDelete(3); }
    void DEL5Click() { thumbnailDelete(4); }
    void DEL6Click() { thumbnailDelete(5); }
    void DEL7Click() { thumbnailDelete(6); }
    void DEL8Click() { thumbnailDelete(7); }
    void RadioButton1Click();
    void RadioButton2Click();
    // A seal image moved into the queue under its queue name, or the first
    // free queue name when that is taken, so that the operator sees it and
    // no start-up sweep takes it. Gives the queue file, or why it stayed.
    qm::platform::Result<QString> moveIntoQueue(const QString &path, const QString &queueName);
    // Deletes the file of a seal that was engraved whole; one that cannot be
    // deleted is renamed out of the queue and the input patterns and the
    // operator is told, so that it is not engraved again.
    void removeEngravedFile(const QString &path);

    // ------------------------------------------------------------------
    // positioning.cpp: positioning and calibration
    // ------------------------------------------------------------------
    void storeJigPoint();
    // showReferencePoint, then placeSealAtReference.
    void updateOrigin();
    // The jig point's reference point into refX, refY and their fields, and
    // its button checked.
    void showReferencePoint();
    // The origin of the seal for the current reference point and type.
    void placeSealAtReference();
    // The seal's origin, and the two log lines of updateOrigin; the fields
    // keep their text.
    void placeSealAt(QPointF origin);
    void choosePositionType(int type);   // RadioButton3 .. RadioButton11
    void measureClick(int button);       // BitBtn1 .. BitBtn9
    void nudgeClick(int button, double step);  // BitBtn10 .. BitBtn18 but 14
    void PageControl1Change();
    void BitBtn14ContextPopup();
    void RadioButton3Click() { choosePositionType(0); }
    void RadioButton4Click() { choosePositionType(1); }
    void RadioButton5Click() { choosePositionType(2); }
    void RadioButton6Click() { choosePositionType(3); }
    void RadioButton7Click() { choosePositionType(4); }
    void RadioButton8Click() { choosePositionType(5); }
    void RadioButton9Click() { choosePositionType(6); }
    void RadioButton10Click() { choosePositionType(7); }
    void RadioButton11Click() { choosePositionType(8); }
    void BitBtn1Click() { measureClick(1); }
    void BitBtn2Click() { measureClick(2); }
    void BitBtn3Click() { measureClick(3); }
    void BitBtn4Click() { measureClick(4); }
    void BitBtn5Click() { measureClick(5); }
    void BitBtn6Click() { measureClick(6); }
    void BitBtn7Click() { measureClick(7); }
    void BitBtn8Click() { measureClick(8); }
    void BitBtn9Click() { measureClick(9); }
    void BitBtn10Click() { nudgeClick(10, 0.01); }
    void BitBtn11Click() { nudgeClick(11, 0.01); }
    void BitBtn12Click() { nudgeClick(12, 0.01); }
    void BitBtn13Click() { nudgeClick(13, 0.01); }
    void BitBtn15Click() { nudgeClick(15, 0.01); }
    void BitBtn16Click() { nudgeClick(16, 0.01); }
    void BitBtn17Click() { nudgeClick(17, 0.01); }
    void BitBtn18Click() { nudgeClick(18, 0.01); }
    void BitBtn10ContextPopup() { nudgeClick(10, 0.1); }
    void BitBtn11ContextPopup() { nudgeClick(11, 0.1); }
    void BitBtn12ContextPopup() { nudgeClick(12, 0.1); }
    void BitBtn13ContextPopup() { nudgeClick(13, 0.1); }
    void BitBtn15ContextPopup() { nudgeClick(15, 0.1); }
    void BitBtn16ContextPopup() { nudgeClick(16, 0.1); }
    void BitBtn17ContextPopup() { nudgeClick(17, 0.1); }
    void BitBtn18ContextPopup() { nudgeClick(18, 0.1); }

    // ------------------------------------------------------------------
    // parameter_fields.cpp: parameter fields (Edit7, the slope width, is slope.cpp's)
    // ------------------------------------------------------------------
    void Edit1Exit();
    void Edit2Exit();
    void Edit3Exit();
    void Edit4Exit();
    void Edit5Exit();
    void Edit6Exit();
    void Edit8Exit();
    void Edit9Exit();
    void Edit10Exit();
    void Edit11Exit();
    // controls.cpp: key-down of EditN (1-based): Enter commits the field; the
    // key is passed on.
    void editKeyDown(int edit, int key);
    void editExit(int edit);  // runs EditNExit

    // ------------------------------------------------------------------
    // burn_preview.cpp: the three views of the preview place
    // ------------------------------------------------------------------
    // The image as today, the burn preview of the job as it would be sent,
    // and the log; the switch sits over the place's top-right corner.
    enum class PreviewView { Image = 0, Burn = 1, Log = 2 };
    QLabel *BurnImage = nullptr;        // the burn preview
    QLabel *JobSizeLabel = nullptr;     // bytes and line time of the previewed job
    QWidget *ViewSwitch = nullptr;      // three small buttons
    QButtonGroup *viewButtons = nullptr;
    PreviewView previewView = PreviewView::Image;
    std::shared_ptr<qm::jobs::BackgroundPreview> burnPreviews;  // builds off the event loop
    QTimer *burnPreviewTimer = nullptr;  // gathers the changes of one event into one request
    std::optional<qm::jobs::PreviewRequest> lastBurnRequest;  // the newest one made
    int burnPreviewsShown = 0;           // results shown so far (tests wait on it)

    void buildViewSwitch();    // from buildControls
    void connectViewSwitch();  // from connectHandlers
    void showPreviewView(PreviewView view);
    // A burn preview of the job the window would send now: that of the seal
    // on offer (sealOnOffer).
    qm::jobs::PreviewRequest burnPreviewRequest() const;
    // Something the preview shows changed: rebuild once the event is handled,
    // while the preview is the view shown.
    void burnPreviewChanged();
    void refreshBurnPreview();
    void showBurnPreview(const qm::jobs::PreviewResult &result);
    void stopBurnPreviews();   // before the encoder library goes

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;  // controls.cpp
    void closeEvent(QCloseEvent *event) override;                 // job_run.cpp
    void changeEvent(QEvent *event) override;                     // controls.cpp

private:
    // controls.cpp
    void buildControls();
    void connectHandlers();
};
