# T2: print the GET and POST requests for numbered /api/ resources.
/(GET|POST) \/api\/[a-z]+[0-9]+/
