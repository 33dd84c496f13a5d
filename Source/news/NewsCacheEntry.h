#pragma once

namespace korvinate
{
// The read mark of one news id, as kept in the "newsfeed.xml" cache.
struct NewsCacheEntry
{
    int newsID = 0;
    bool newsRead = false;
    bool isForThisPlugin = false;
};
} // namespace korvinate
