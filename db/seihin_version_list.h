#pragma once
// The product versions whose data a data set may carry: a head entry when
// asked, the early editions (09版-11版), the numbered editions up to the
// program's own major version, and the versions of the accounting product
// installed on this computer (from the registry store).
#include <string>
#include <vector>

struct TDataVersionRec {
    int Major = 0, Minor = 0, Revision = 0;
    std::string Name;
};

class TSeihinVersionList {
public:
    TSeihinVersionList();   // ProductKey by RunMode from AppInfo

    std::string ProductKey;
    std::string HeadItem;
    std::vector<TDataVersionRec> Items;
    std::vector<std::string> Names;
    int Count = 0;

    void Clear();
    void Execute(bool sort);
    void Sort(bool descending);
    std::string GetText() const;                // names, each followed by CR LF
    std::string GetVersionText(int index) const;   // "%d.%d"; "" for 0.0 or outside the list
    std::string GetVersionName(int index) const;
    int IndexOfName(const std::string& name) const;
};
