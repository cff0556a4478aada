# Lists clinic.sav as R's haven reads it by default: numeric values declared
# missing become NA (written empty); haven keeps string values declared
# missing as they are. Run once by hand: Rscript list_clinic.R > clinic_haven.csv
library(haven)
d <- read_sav("clinic.sav")
d$visit <- ifelse(is.na(d$visit), NA, format(d$visit))
d[] <- lapply(d, function(x) if (is.labelled(x)) as.vector(zap_labels(x)) else x)
write.csv(as.data.frame(d), stdout(), row.names = FALSE, na = "")
