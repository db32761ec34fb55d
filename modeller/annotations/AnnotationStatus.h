#pragma once
// The status codes the annotations answer (the program-wide table).

enum AnnotationStatus : int {
    CannotOpenFile = 3,
    FileReadSuccessfully = 7,
    FileSavedSuccessfully = 8,
    IncompleteAnnotation = 22,
    AnnotationLockFailed = 33,
};
