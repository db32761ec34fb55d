#pragma once

#include "core/List.h"

// A point of the xy plane that lists can hold.
class Point : public MyNode<Point> {
public:
    Point() = default;
    Point(double x_, double y_) : x(x_), y(y_) {}
    Point(const Point& other) : MyNode<Point>(other), x(other.x), y(other.y) {}
    Point& operator=(const Point& other)
    {
        x = other.x;
        y = other.y;
        return *this;
    }
    ~Point() override = default;

    double x = 0.0;
    double y = 0.0;
};
