// Window descriptors and dialog loading.
