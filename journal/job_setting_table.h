// Every setting a job is built with, described once: where its value comes
// from, the name the journal keeps it by, the caption the operator knows it
// by, how its value is shown, and which jobs use it. The journal's settings
// of a job and the changes that keep a job from going on are read from it.
#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <span>
#include <variant>

#include "journal/job_journal.h"
#include "jobs/seal_job_plan.h"

namespace qm::journal {

// How the operator reads a setting's value.
enum class SettingShown { Integer, Millimetres, YesNo, CarvingMode, JigPoint };

// The sizes of a job that are not among JobSettings, mm.
struct JobMeasures {
    double sealWidth = 0, sealHeight = 0;
    double testPitch = 0;  // the light-spot test's
};

// The carving modes of a raster job that use a setting (gradeMode 0 is the
// vertical raster, 1 and 2 the slope).
enum class CarvingModes { Every, Vertical, Slope };

// The kinds of job that use a setting, as a mask of jobKindBit.
constexpr unsigned jobKindBit(JobKind kind)
{
    return 1u << unsigned(kind);
}
constexpr unsigned kRasterJobs = jobKindBit(JobKind::SealImage) | jobKindBit(JobKind::DemoSeal);
constexpr unsigned kEveryJob = kRasterJobs | jobKindBit(JobKind::LightSpotTest);

struct JobSettingDescription {
    const char *key;  // the journal's name; JobSettings' (or JobMeasures') member of that name
    const char *caption;  // none: the caption of the window's control that shows it
    SettingShown shown;
    std::variant<int jobs::JobSettings::*, double jobs::JobSettings::*, bool jobs::JobSettings::*, double JobMeasures::*> source;
    unsigned jobKinds;   // jobKindBit of each kind of job that uses it
    CarvingModes modes;  // of a raster job; the light-spot test has none

    bool usedBy(JobKind kind, int gradeMode) const;
    QJsonValue value(const jobs::JobSettings &settings, const JobMeasures &measures) const;
    // Sets the setting's member of `settings` to `value` (a whole number for
    // a whole or yes/no setting); nothing for a size of JobMeasures.
    void setIn(jobs::JobSettings &settings, double value) const;
};

// The table, in the order that changes of a job's settings are named.
std::span<const JobSettingDescription> jobSettingTable();

// The row of the setting that the journal keeps by `key`; none when no
// setting is kept by it.
const JobSettingDescription *jobSettingNamed(const char *key);

// The settings the journal keeps of a job of `kind`: each one it uses, by
// its key.
QJsonObject journalSettings(JobKind kind, const jobs::JobSettings &settings, const JobMeasures &measures);

// The same for a raster job (seal image or demo seal) of the seal's size on
// the machine, and for the light-spot test, which draws its grid at
// `testPitch`.
QJsonObject rasterJobSettings(JobKind kind, const jobs::JobSettings &settings, double sealWidth, double sealHeight);
QJsonObject lightSpotSettings(const jobs::JobSettings &settings, double sealWidth, double sealHeight, double testPitch);

}  // namespace qm::journal
