#include "shell/Application.h"

Application* GetApplication()
{
    static Application application{};
    return &application;
}
