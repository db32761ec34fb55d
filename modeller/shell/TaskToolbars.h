#pragma once
// The task toolbars: each task of the main window's task menu ("Pipework",
// "Structure", ...) shows its own toolbars and hides the others.

#include <functional>
#include <map>
#include <string>
#include <vector>

class QToolBar;

class TaskToolbars {
public:
    // Replaces any entry of that name; the toolbars join the list of all task toolbars.
    void addTask(const std::string& task, const std::vector<QToolBar*>& toolbars);
    // Current task := task, stored as the option "LastActiveDiscipline" (saved at
    // once); every task toolbar is hidden, then the task's own are shown.
    void setCurrentTask(const std::string& task);
    // setCurrentTask with the task the options hold; answers the current task.
    std::string reapplySavedTask();
    // The current task, nothing changed.
    const std::string& currentTask() const { return current_; }
    const std::vector<QToolBar*>* toolbarsOf(const std::string& task) const;

    // Told the new task name after each change (the open model windows' lists).
    std::function<void(const std::string&)> taskChanged;

private:
    std::map<std::string, std::vector<QToolBar*>> tasks_;
    std::vector<QToolBar*> all_;
    std::string current_;
};
