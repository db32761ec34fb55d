/*
 * Keeps the toolbars of each task and shows one task's set at a time, writing the choice into the
 * options so that a later run can reapply it.
 */
#include "TaskToolbars.h"

#include "GlobalVariables.h"
#include "MainWindowServices.h"

#include <QToolBar>

#include <algorithm>

void TaskToolbars::addTask(const std::string& task, const std::vector<QToolBar*>& toolbars)
{
    tasks_[task] = toolbars;
    for (QToolBar* bar : toolbars)
        if (std::find(all_.begin(), all_.end(), bar) == all_.end())
            all_.push_back(bar);
}

const std::vector<QToolBar*>* TaskToolbars::toolbarsOf(const std::string& task) const
{
    auto it = tasks_.find(task);
    return it == tasks_.end() ? nullptr : &it->second;
}

void TaskToolbars::setCurrentTask(const std::string& task)
{
    current_ = task;
    if (GlobalVariables* options = currentOptions()) {
        options->LastActiveDiscipline = task;
        options->setOption("Miscellaneous", "LastActiveDiscipline", task);
        options->saveOptionsFile(0);
    }
    // Hiding comes first because a toolbar may belong to several tasks; an unknown task therefore
    // leaves them all hidden.
    for (QToolBar* bar : all_)
        bar->hide();
    if (auto it = tasks_.find(task); it != tasks_.end())
        for (QToolBar* bar : it->second)
            bar->show();
    if (taskChanged)
        taskChanged(task);
}

std::string TaskToolbars::reapplySavedTask()
{
    // Without options the current task is applied again, which still refreshes the toolbars and
    // calls taskChanged.
    GlobalVariables* options = currentOptions();
    setCurrentTask(options ? options->LastActiveDiscipline : current_);
    return current_;
}
