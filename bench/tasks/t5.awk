# T5: every run of digits becomes "#".
{ gsub(/[0-9]+/, "#"); print }
