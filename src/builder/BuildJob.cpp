/*
 * Copies a project's frames, in the order PlayedFrames gives them, and its settings into a
 * separate TBuildJob.
 */
#include "builder/BuildJob.h"

#include "framelist/PlayOrder.h"

TBuildJob BuildJobOf(const TProject& project) {
    TBuildJob job;
    for (const TProjectFrame& f : PlayedFrames(project)) {
        job.FileNames.push_back(f.File);
        job.Durations.push_back(f.Duration);
    }
    // Takes the project's own frame count, not that of job.FileNames, which already holds the way
    // back of a bounce.
    job.Repeats = RepeatedFrames(project.Frames.size(), OptionOn(project.Options, BounceOption));
    job.OutputFile = project.OutputFile;
    job.FPS = project.FrameRate;
    job.MovieOptions.ConstantRate = OptionOn(project.Options, ConstantRateOption);
    const TProjectSound& sound = project.Sound;
    job.Sound = {sound.File, sound.Offset, sound.Gain, sound.On};
    job.HoldToSound = OptionOn(project.Options, HoldToSoundOption);
    return job;
}
