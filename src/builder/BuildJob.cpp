#include "builder/BuildJob.h"

#include "framelist/PlayOrder.h"

TBuildJob BuildJobOf(const TProject& project) {
    TBuildJob job;
    for (const TProjectFrame& f : PlayedFrames(project)) {
        job.FileNames.push_back(f.File);
        job.Durations.push_back(f.Duration);
    }
    job.OutputFile = project.OutputFile;
    job.FPS = project.FrameRate;
    job.MovieOptions.ConstantRate = OptionOn(project.Options, ConstantRateOption);
    return job;
}
