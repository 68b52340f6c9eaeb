// A stand-in module for the host tests: exports Init_Competition and
// Imprimeix_Task only, and records how they were called.
class QWidget;

extern "C" {
int partial_init_calls = 0;
QWidget* partial_owner = nullptr;
const char* partial_report_path = nullptr;
int partial_report_args[3] = {0, 0, 0};
int partial_report_calls = 0;
}

int Init_Competition(const char*, QWidget* form) {
    ++partial_init_calls;
    partial_owner = form;
    return 1;
}

void Imprimeix_Task(const char* path, int task_key, int show_flag, int rescore_mode) {
    static char kept[4096];
    int i = 0;
    for (; path != nullptr && path[i] != '\0' && i < 4095; ++i) kept[i] = path[i];
    kept[i] = '\0';
    partial_report_path = kept;
    partial_report_args[0] = task_key;
    partial_report_args[1] = show_flag;
    partial_report_args[2] = rescore_mode;
    ++partial_report_calls;
}
